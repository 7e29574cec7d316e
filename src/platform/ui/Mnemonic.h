#pragma once

// Menu and button texts carry their keyboard mnemonic the Windows way: "&A" marks A, and "&&"
// stands for one literal "&". GTK marks a mnemonic with "_" instead, and a literal "_" must be
// doubled there, so the gtk backend converts every such text before it shows it.

#include <string>
#include <string_view>

// "Tessaly 정보(&A)..." gives "Tessaly 정보(_A)...", "a && b" gives "a & b", "a_b" gives "a__b".
// A lone "&" at the end stays as it is; a marked "_" stays a plain "_".
std::string ToGtkMnemonicText(std::string_view text);
