/*
 * Defines each release overload of CHandleRelease by calling the Cairo, Pango or GLib function
 * that matches the pointer's type. unique_ptr picks the overload from the type it holds. GObjects
 * and g_malloc'd memory have their own single-function deleters, shared by every pointee type
 * through void*.
 */
#include "platform/handles/Handles.h"

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

void CHandleRelease::operator()(cairo_t* cairo) const
{
    cairo_destroy(cairo);
}

void CHandleRelease::operator()(cairo_surface_t* surface) const
{
    cairo_surface_destroy(surface);
}

void CHandleRelease::operator()(cairo_pattern_t* pattern) const
{
    cairo_pattern_destroy(pattern);
}

void CHandleRelease::operator()(cairo_font_options_t* options) const
{
    cairo_font_options_destroy(options);
}

void CHandleRelease::operator()(PangoFontDescription* description) const
{
    pango_font_description_free(description);
}

void CHandleRelease::operator()(PangoFontMetrics* metrics) const
{
    if (metrics)
        pango_font_metrics_unref(metrics);
}

void CHandleRelease::operator()(PangoAttrList* attributes) const
{
    if (attributes)
        pango_attr_list_unref(attributes);
}

void CHandleRelease::operator()(PangoTabArray* tabs) const
{
    if (tabs)
        pango_tab_array_free(tabs);
}

void CHandleRelease::operator()(PangoLayoutIter* iter) const
{
    if (iter)
        pango_layout_iter_free(iter);
}

void CHandleRelease::operator()(GError* error) const
{
    if (error)
        g_error_free(error);
}

// Takes void* so that one deleter serves CGObjectPtr<T> for every T. The T* held by the unique_ptr
// converts implicitly.
void CGObjectRelease::operator()(void* object) const
{
    if (object)
        g_object_unref(object);
}

// g_free ignores null, so no test is needed before it.
void CGMemoryRelease::operator()(void* memory) const
{
    g_free(memory);
}
