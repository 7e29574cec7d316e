#include "app/LaunchBlock.h"

#include "app/LaunchValues.h"
#include "platform/kernel/Kernel.h"

LaunchReadOutcome ReadLaunchParameters()
{
    std::string text;
    if (auto block = CSharedBlock::Open(kLaunchBlockName))
        text = block->ReadText();

    // The host waits for this event whatever the block held.
    if (auto event = CNamedEvent::CreateOrOpen(kReadDoneEventName))
        (void)event->Set();

    LaunchReadOutcome outcome;
    if (text.empty())
        return outcome;
    outcome.fieldCount = StoreLaunchFields(SplitText(text, kLaunchFieldSeparator), GetLaunchValues());
    outcome.result = outcome.fieldCount < 8 ? LaunchReadResult::TooFewFields : LaunchReadResult::Stored;
    return outcome;
}
