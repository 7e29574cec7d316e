/*
 * Assembles the text pieces of the upload's multipart body around the fixed boundary; the upload
 * streams the file between them.
 */
#include "net/MultipartBody.h"

#include "storage/SplitText.h"

std::optional<std::string> BuildFieldParts(const std::string& fields)
{
    std::string parts;
    for (const std::string& pair : SplitText(fields, "&")) {
        const std::vector<std::string> nameAndValue = SplitText(pair, "=");
        // A pair that splits into fewer than two pieces fails the whole field text rather than
        // being skipped.
        if (nameAndValue.size() < 2)
            return std::nullopt;
        parts += "--";
        parts += kMultipartBoundary;
        parts += "\r\ncontent-disposition: form-data; name=\"";
        parts += nameAndValue[0];
        parts += "\"\r\n\r\n";
        parts += nameAndValue[1];
        parts += "\r\n";
    }
    return parts;
}

std::string BuildFilePartHeader(const std::string& localPath)
{
    return std::string("--") + kMultipartBoundary + "\r\ncontent-disposition: form-data; name=\"file1\"; filename=\"" +
           localPath + "\"\r\nContent-Type: multipart/formed-data\r\n\r\n";
}

std::string BuildClosingLine()
{
    return std::string("--") + kMultipartBoundary + "--\r\n";
}
