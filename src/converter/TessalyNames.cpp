/*
 * Splits a document path at its last '/', strips ".hwp" from a name and joins folder, name and
 * extension; GetPicturePath chains these to give batch mode's picture path.
 */
#include "converter/TessalyNames.h"

CDocumentPathParts SplitDocumentPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return CDocumentPathParts{"", path};
    // Example: "/books/a.hwp" gives "/books/" and "a.hwp"; "/a.hwp" gives "/" and "a.hwp".
    return CDocumentPathParts{path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string GetImageFolder(const std::string& documentPath)
{
    std::string directory = SplitDocumentPath(documentPath).directory;
    // Only a folder longer than one character drops its last '/', so "/books/" becomes "/books"
    // while "/" stays.
    if (directory.size() > 1)
        directory.pop_back();
    return directory;
}

std::string RemoveHwpExtension(const std::string& documentName)
{
    // Occurrences are taken from the name as given, left to right; pieces that meet after a
    // removal do not form a new one.
    static const std::string kExtension = ".hwp";
    std::string name;
    size_t from = 0;
    // Example: "a.hwp.hwp" gives "a", and "a.h.hwpwp" gives "a.hwp", since the joined "a.h" and
    // "wp" are not searched again.
    for (size_t at = documentName.find(kExtension); at != std::string::npos;
         at = documentName.find(kExtension, from)) {
        name.append(documentName, from, at - from);
        from = at + kExtension.size();
    }
    name.append(documentName, from, std::string::npos);
    return name;
}

std::string JoinImagePath(const std::string& folder, const std::string& baseName, const std::string& extension)
{
    if (folder.empty())
        return baseName + extension;
    if (folder.back() == '/')
        return folder + baseName + extension;
    return folder + "/" + baseName + extension;
}

std::string GetPicturePath(const std::string& documentPath)
{
    return JoinImagePath(GetImageFolder(documentPath), RemoveHwpExtension(SplitDocumentPath(documentPath).fileName),
                         ".png");
}
