#pragma once

// The font faces that documents from the word processor name (함초롬바탕, 굴림, HY헤드라인M,
// Times New Roman, Calibri…) are rarely installed on Linux. This table maps each of them to
// the installed families that stand in for it, best first: metric-compatible families where
// Debian has them (Liberation for Times New Roman, Arial and Courier New, Carlito for Calibri,
// Caladea for Cambria), otherwise Korean faces of the same kind (myeongjo and batang faces to
// serif Korean families, gothic, dotum, gulim and headline faces to sans-serif ones).
// docs/fonts.md lists the table; the "font_faces" setting extends it.

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What a face falls back to when none of its own stand-ins is installed.
enum class FaceKind {
    Serif, // myeongjo, batang and other serif faces: the serif Korean families
    Sans,  // gothic, dotum, gulim, headline and other sans-serif faces: the sans-serif Korean families
    Mono,  // fixed-pitch faces: the fixed-pitch Korean families
};

// How closely a face's first stand-in follows it.
enum class FaceMatch {
    Metric, // the same advance widths, so lines break where they break with the face itself
    Look,   // a face of the same kind and style, with widths of its own
};

// One face of the built-in table, under every spelling the word processor writes for it.
struct CBuiltInFace {
    std::vector<std::string_view> names;
    FaceKind kind;
    FaceMatch match;
    std::vector<std::string_view> standIns; // tried before the kind's own families
};

// The built-in table, for documentation and tests.
const std::vector<CBuiltInFace>& BuiltInFaces();

// The families of a kind, best first; the first one is the kind's default.
const std::vector<std::string_view>& KindFamilies(FaceKind kind);

class CFaceTable {
public:
    // The built-in table extended by "face=family;face=family" pairs. A pair may name several
    // families ("face=family,family"), tried in that order; pairs without a face or a family
    // are ignored. A face the extension names is looked up there first.
    explicit CFaceTable(std::string_view extension);

    // The family to lay a face out with, given the installed families (lower case). In order:
    // the extension's first installed family for the face, the face itself when installed, the
    // table's first installed stand-in, the first installed family of the face's kind, and
    // the kind's default when nothing of the kind is installed. A face the table does not
    // know is of the serif kind unless its name says gothic, dotum, gulim, headline, graphic
    // or sans. Faces match case-insensitively for Latin letters, ignoring surrounding white
    // space and Windows' code-page suffixes ("Arial TUR" is Arial).
    std::string Resolve(std::string_view face, const std::set<std::string>& installed) const;

private:
    std::vector<std::pair<std::string, std::vector<std::string>>> m_extension; // key: normalised face
};
