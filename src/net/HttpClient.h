#pragma once

// The four blocking request operations that every exchange with the service's servers is
// built from: a form post that returns the answer between fixed markers, a secure download
// into a local file, a probe that checks for status 200, and a multipart upload of one file
// with progress messages. Each call makes its own connection and closes everything it
// opened before it returns; no state survives a call.
//
// A host is a server as the settings name it ("name" or "name:port"); without a port the
// operation's own port applies (80, or 443 for the download).

#include <cstdint>
#include <string>

// Transfer codes of the download and the probe.
inline constexpr uint32_t kTransferOk = 1000;
inline constexpr uint32_t kTransferOpenFailed = 1002;
inline constexpr uint32_t kTransferConnectFailed = 1003;
inline constexpr uint32_t kTransferRequestFailed = 1004;
inline constexpr uint32_t kTransferSendFailed = 1005;
inline constexpr uint32_t kTransferHeadFailed = 1006;    // no status, or no content length
inline constexpr uint32_t kTransferRefused = 1007;       // length below 1024, or a bad status
inline constexpr uint32_t kTransferCreateFailed = 1008;  // the local file could not be made
inline constexpr uint32_t kTransferReadFailed = 1010;    // the body broke off
inline constexpr uint32_t kTransferWriteFailed = 1011;   // the local file could not be written

// A download announced shorter than this is an error page, not content.
inline constexpr int64_t kMinimumDownloadLength = 1024;

// Messages of the upload to its progress window: the file's size before the file is sent,
// then the size of every block once the server has received it. lParam is 0.
inline constexpr uint32_t kUploadFileSizeMessage = 2036;
inline constexpr uint32_t kUploadBlockSentMessage = 2037;

// The window that shows an upload's progress. The upload runs on a worker thread; an
// implementation sends the message synchronously to a window of the user-interface thread.
class IProgressWindow {
public:
    virtual ~IProgressWindow() = default;
    virtual intptr_t SendProgressMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
};

// POSTs the form-encoded body (sent exactly as given) and returns the answer: the text
// after "SERVER_RET = OK<BR>" (or else after "<START_DATA>") up to "<END_DATA>", or the whole
// text when neither start marker occurs; converted from UTF-8 to the ANSI code page. Any
// failure gives the empty text.
std::string HttpPostForm(const std::string& host, const std::string& path, const std::string& body);

// GETs the path over TLS into the local file and returns a transfer code. The body goes to a
// temporary file beside the local file and replaces it only on 1000: any other code leaves
// an existing local file untouched and no partial body on disk.
uint32_t HttpDownloadToFile(const std::string& host, const std::string& path, const std::string& body,
                            const std::string& localPath);

// 1000 when the server answers the GET with status 200, 1007 for any other status, else
// the code of the step that failed. The body of the answer is not read.
uint32_t HttpCheckUrl(const std::string& host, const std::string& path, const std::string& body);

// POSTs the fields ("name=value" pairs joined by "&") and the file as a multipart body to
// the web server and returns its answer text unchanged, or the empty text on any failure
// (including a pair without "="). The file is streamed from disk. The progress window may
// be null.
std::string HttpUploadFile(IProgressWindow* progressWindow, const std::string& path, const std::string& fields,
                           const std::string& localPath);

// The answer between the markers, as HttpPostForm extracts it from the converted text.
std::string ExtractAnswer(const std::string& text);
