/*
 * Runs the local test service as a python3 child process and exchanges files with it in a
 * temporary folder. ports.json gives the ports and the CA bundle, faults.json holds the fault
 * rules, a requests folder holds the recorded requests, and the content folder is what it serves.
 * One shared instance starts on first use and stops at program exit. CServiceTest points the
 * settings at its hosts for one test and restores them afterwards. It counts the recorded requests
 * at the start, so that NewRequests returns only the ones that test caused.
 */
#include "LocalService.h"

#include "platform/settings/Settings.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

// Reads the number after the quoted key. The 4 skips the two quotes, the colon and the space, so
// for "web" reading starts 7 characters past the match. A missing key gives 0, which Start treats
// as a failed start.
int ReadPort(const std::string& json, const std::string& key)
{
    const size_t found = json.find("\"" + key + "\": ");
    if (found == std::string::npos)
        return 0;
    return std::atoi(json.c_str() + found + key.size() + 4);
}

// Returns the text between the quotes after the key, or the empty text when the key is absent.
// With no closing quote, the rest of the text is returned.
std::string ReadText(const std::string& json, const std::string& key)
{
    const std::string opener = "\"" + key + "\": \"";
    const size_t found = json.find(opener);
    if (found == std::string::npos)
        return {};
    const size_t start = found + opener.size();
    return json.substr(start, json.find('"', start) - start);
}

} // namespace

CLocalService& CLocalService::Shared()
{
    // Created on the first call, which starts the service, and destroyed at program exit, which
    // stops it.
    static CLocalService service;
    return service;
}

CLocalService::CLocalService()
{
    // The content folder must exist before its path is handed to the service.
    std::filesystem::create_directories(m_folder / "content");
    if (!Start())
        ADD_FAILURE() << "the local service did not start";
}

CLocalService::~CLocalService()
{
    // SIGTERM followed by waitpid reaps the child before the members, the folder among them, are
    // destroyed.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }
}

bool CLocalService::Start()
{
    const std::string script = SourceFolder() + "/tools/service/local_service.py";
    const std::string content = ContentFolder();
    const std::string state = StateFolder();
    std::vector<std::string> arguments = {"python3", script, "--content", content, "--state", state, "--exit-with-parent"};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&m_pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
        return false;
    }
    // Watchdog: making the test CA and binding takes well under a second here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const std::string portsFile = state + "/ports.json";
    // The service writes ports.json once it has bound its ports. Polling every 20 ms stops early
    // if the child has already exited; m_pid is then cleared, since waitpid has reaped it. Polling
    // also stops once 30 seconds have passed.
    while (!PathExists(portsFile)) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string ports = ReadFile(portsFile);
    m_webPort = ReadPort(ports, "web");
    m_contentPort = ReadPort(ports, "content");
    m_filePort = ReadPort(ports, "file");
    m_caBundle = ReadText(ports, "ca_bundle");
    // The start only counts if all three ports and the CA bundle path were read.
    return m_webPort > 0 && m_contentPort > 0 && m_filePort > 0 && !m_caBundle.empty();
}

void CLocalService::SetFaults(const std::string& rulesJson) const
{
    const std::string path = StateFolder() + "/faults.json";
    // Writing a temporary file and renaming it over faults.json means the service reads either the
    // old rules or the new ones whole, never a partly written file.
    WriteFile(path + ".tmp", rulesJson);
    std::filesystem::rename(path + ".tmp", path);
}

std::vector<CLocalService::CRecordedRequest> CLocalService::Requests() const
{
    std::vector<CRecordedRequest> requests;
    const std::string folder = StateFolder() + "/requests";
    for (const std::string& name : ListFolder(folder)) {
        if (!name.ends_with(".head"))
            continue;
        // Each request is a .head file with a matching .body. The server name is the part of the
        // stem after its first '-'.
        const std::string stem = name.substr(0, name.size() - 5);
        CRecordedRequest request;
        request.server = stem.substr(stem.find('-') + 1);
        request.head = ReadFile(folder + "/" + name);
        request.body = ReadFile(folder + "/" + stem + ".body");
        requests.push_back(std::move(request));
    }
    return requests;
}

void CLocalService::PutContent(const std::string& serverPath, const std::string& bytes) const
{
    const std::string path = ContentFolder() + serverPath;
    // Parent folders are created, so any server path can be placed.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFile(path, bytes);
}

CServiceTest::CServiceTest() : m_service(CLocalService::Shared())
{
    // Each variable is held by a CScopedEnvironment owned by the vector, so clearing the vector
    // restores the earlier values.
    const auto set = [this](const char* name, const std::string& value) {
        m_environment.push_back(std::make_unique<CScopedEnvironment>(name, value));
    };
    set("KESTRIN_WEB_HOST", WebHost());
    set("KESTRIN_CONTENT_HOST", ContentHost());
    set("KESTRIN_FILE_HOST", FileHost());
    set("KESTRIN_CA_BUNDLE", m_service.CaBundle());
    set("KESTRIN_CONNECT_TIMEOUT", "5");
    set("KESTRIN_LOW_SPEED_TIMEOUT", "1");
    set("KESTRIN_TRANSFER_TIMEOUT", "20");
    // Loopback must never go through a proxy of the machine running the tests.
    set("NO_PROXY", "127.0.0.1,localhost");
    set("no_proxy", "127.0.0.1,localhost");
    // ReloadSettings makes the client read the new variables. Faults are cleared in case rules
    // from an earlier test remain.
    ReloadSettings();
    m_service.SetFaults("[]");
    // The service is shared by all tests, so the number of requests already recorded marks where
    // this test's own requests begin.
    m_requestsBefore = m_service.Requests().size();
}

CServiceTest::~CServiceTest()
{
    m_service.SetFaults("[]");
    // The environment is restored before ReloadSettings, so the settings return to their values
    // from before the test.
    m_environment.clear();
    ReloadSettings();
}

std::string CServiceTest::WebHost() const
{
    return "127.0.0.1:" + std::to_string(m_service.WebPort());
}

std::string CServiceTest::ContentHost() const
{
    return "127.0.0.1:" + std::to_string(m_service.ContentPort());
}

std::string CServiceTest::FileHost() const
{
    return "127.0.0.1:" + std::to_string(m_service.FilePort());
}

std::vector<CLocalService::CRecordedRequest> CServiceTest::NewRequests() const
{
    auto requests = m_service.Requests();
    // min keeps the erase inside the vector if fewer requests are listed than were counted at the
    // start.
    requests.erase(requests.begin(), requests.begin() + static_cast<ptrdiff_t>(
                                                           std::min(m_requestsBefore, requests.size())));
    return requests;
}
