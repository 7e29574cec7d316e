#pragma once

// The kernel objects the programs share with their host and with each other: named shared
// blocks, named auto-reset events, the single-instance lock and the bring-forward channel.

#include "platform/kernel/ForwardListener.h"
#include "platform/kernel/InstanceLock.h"
#include "platform/kernel/NamedEvent.h"
#include "platform/kernel/ObjectName.h"
#include "platform/kernel/RuntimeFolder.h"
#include "platform/kernel/SharedBlock.h"
