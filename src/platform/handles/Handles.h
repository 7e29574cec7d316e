#pragma once

// Owning pointers for the C handles of Cairo, Pango and GLib: each handle is released by the
// one function that matches it, exactly once, when its owner goes. A null handle is allowed
// everywhere (a shared owner made from a null pointer still calls its release).
//
// The C types are only declared here, so that a user includes the library headers it calls
// and nothing more.

#include <memory>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;
typedef struct _cairo_font_options cairo_font_options_t;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoFontMetrics PangoFontMetrics;
typedef struct _PangoAttrList PangoAttrList;
typedef struct _PangoTabArray PangoTabArray;
typedef struct _PangoLayoutIter PangoLayoutIter;
typedef struct _GError GError;

// Releases a Cairo or Pango handle, or a GLib error, by its type.
struct CHandleRelease {
    void operator()(cairo_t* cairo) const;
    void operator()(cairo_surface_t* surface) const;
    void operator()(cairo_pattern_t* pattern) const;
    void operator()(cairo_font_options_t* options) const;
    void operator()(PangoFontDescription* description) const;
    void operator()(PangoFontMetrics* metrics) const;
    void operator()(PangoAttrList* attributes) const;
    void operator()(PangoTabArray* tabs) const;
    void operator()(PangoLayoutIter* iter) const;
    void operator()(GError* error) const;
};

using CCairoPtr = std::unique_ptr<cairo_t, CHandleRelease>;
using CSurfacePtr = std::unique_ptr<cairo_surface_t, CHandleRelease>;
using CPatternPtr = std::unique_ptr<cairo_pattern_t, CHandleRelease>;
using CFontOptionsPtr = std::unique_ptr<cairo_font_options_t, CHandleRelease>;
using CFontDescriptionPtr = std::unique_ptr<PangoFontDescription, CHandleRelease>;
using CFontMetricsPtr = std::unique_ptr<PangoFontMetrics, CHandleRelease>;
using CAttrListPtr = std::unique_ptr<PangoAttrList, CHandleRelease>;
using CTabArrayPtr = std::unique_ptr<PangoTabArray, CHandleRelease>;
using CLayoutIterPtr = std::unique_ptr<PangoLayoutIter, CHandleRelease>;
using CErrorPtr = std::unique_ptr<GError, CHandleRelease>;

// Drops one reference of a GObject (Pango layouts and contexts, pixbufs, GTK objects).
struct CGObjectRelease {
    void operator()(void* object) const;
};
template <typename T>
using CGObjectPtr = std::unique_ptr<T, CGObjectRelease>;

// Frees memory that GLib handed over to be freed with g_free.
struct CGMemoryRelease {
    void operator()(void* memory) const;
};
template <typename T>
using CGMemoryPtr = std::unique_ptr<T, CGMemoryRelease>;
