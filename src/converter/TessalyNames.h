#pragma once

// The names Tessaly shares with the host that starts it: the launch block, and where the
// picture of a document lands (beside the document, under the document's name).

#include <string>

inline constexpr const char* kTessalyBlockName = "__TESSALY_MEM_SHARE_MAPPING_NAME__";

// The parts of a document path as the path splitter gives them: the folder with its
// trailing separator ("/books/", "/" or "" for a bare file name) and the file name with its
// extension.
struct CDocumentPathParts {
    std::string directory;
    std::string fileName;
};
CDocumentPathParts SplitDocumentPath(const std::string& path);

// The image folder of batch mode: the document's folder without its trailing separator. The
// root folder stays "/", and a bare file name gives "", the current folder.
std::string GetImageFolder(const std::string& documentPath);

// The document name with every ".hwp" removed, as written in lower case: "Report.HWP" keeps
// its extension.
std::string RemoveHwpExtension(const std::string& documentName);

// folder/baseName + extension; an empty folder is the current one, and a folder that ends
// with its separator gets no second one.
std::string JoinImagePath(const std::string& folder, const std::string& baseName, const std::string& extension);

// Where batch mode writes the picture of this document.
std::string GetPicturePath(const std::string& documentPath);
