#pragma once

// A test with its own folders, the UTF-8 code page, the action log switched on and the
// values of a run of its own.

#include "book/BookDescription.h"
#include "storage/ActionLog.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"
#include "storage/RunValues.h"

#include "TestSupport.h"

#include <string>

class CBookFolderTest : public CIsolatedFolderTest {
protected:
    CBookFolderTest()
    {
        MakeFolderTree(GetWorkRoot());
        EnableActionLog();
    }

    std::string ActionLog() const { return ReadFile(GetActionLogPath()); }

    CRunValues m_run;

private:
    CScopedEnvironment m_codepage{"KESTRIN_ANSI_CODEPAGE", std::string("UTF-8")};
};
