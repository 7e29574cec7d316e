#pragma once

// A test with its own folders, the UTF-8 code page, the action log switched on and the
// launch values restored afterwards.

#include "app/LaunchValues.h"
#include "book/BookDescription.h"
#include "storage/ActionLog.h"
#include "storage/FileSystem.h"
#include "storage/Folders.h"

#include "TestSupport.h"

#include <string>

class CBookFolderTest : public CIsolatedFolderTest {
protected:
    CBookFolderTest() : m_savedLaunchValues(GetLaunchValues())
    {
        MakeFolderTree(GetWorkRoot());
        EnableActionLog();
    }

    ~CBookFolderTest() override
    {
        GetLaunchValues() = m_savedLaunchValues;
        SetBookBackupFolder("");
        SetSchoolInfoRequester(nullptr);
    }

    std::string ActionLog() const { return ReadFile(GetActionLogPath()); }

private:
    CScopedEnvironment m_codepage{"KESTRIN_ANSI_CODEPAGE", std::string("UTF-8")};
    CLaunchValues m_savedLaunchValues;
};
