#pragma once

// The local service (tools/service/local_service.py) run by a test program: started once on
// free ports of 127.0.0.1 the first time a test asks for it, stopped when the program ends.
// CServiceTest points the settings at it for one test: the three hosts with their ports,
// the test CA as CA bundle, short time-outs; and it resets the fault switches.

#include "TestSupport.h"

#include <memory>
#include <string>
#include <vector>

class CLocalService {
public:
    static CLocalService& Shared();
    ~CLocalService();

    int WebPort() const { return m_webPort; }
    int ContentPort() const { return m_contentPort; }
    int FilePort() const { return m_filePort; }
    const std::string& CaBundle() const { return m_caBundle; }
    // The folder the content and file servers serve.
    std::string ContentFolder() const { return m_folder / "content"; }
    std::string StateFolder() const { return m_folder / "state"; }

    // Writes the fault rules (a JSON list, see the service) for the following requests.
    void SetFaults(const std::string& rulesJson) const;

    // One request as the service received it.
    struct CRecordedRequest {
        std::string server; // "web", "content" or "file"
        std::string head;   // request line and header lines, each ending "\r\n"
        std::string body;
    };
    // Every request received so far, in order.
    std::vector<CRecordedRequest> Requests() const;

    // Places a file in the content folder at a server path ("/websvr/...").
    void PutContent(const std::string& serverPath, const std::string& bytes) const;

private:
    CLocalService();
    bool Start();

    CTempFolder m_folder;
    int m_pid = -1;
    int m_webPort = 0;
    int m_contentPort = 0;
    int m_filePort = 0;
    std::string m_caBundle;
};

class CServiceTest : public CIsolatedFolderTest {
protected:
    CServiceTest();
    ~CServiceTest() override;

    CLocalService& Service() { return m_service; }
    std::string WebHost() const;
    std::string ContentHost() const;
    std::string FileHost() const;
    // Requests the service received since this test began.
    std::vector<CLocalService::CRecordedRequest> NewRequests() const;

private:
    CLocalService& m_service;
    size_t m_requestsBefore = 0;
    std::vector<std::unique_ptr<CScopedEnvironment>> m_environment;
};
