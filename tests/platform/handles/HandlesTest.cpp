#include "platform/handles/Handles.h"

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <gtest/gtest.h>

// An owner gives back the one reference it was handed and leaves the others alone, so a
// handle shared with a library stays usable after its owner goes.
TEST(HandlesTest, OwnersReleaseExactlyTheReferenceTheyHold)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4);
    cairo_t* cairo = cairo_create(surface);
    cairo_surface_reference(surface);
    cairo_reference(cairo);
    const unsigned surfaceReferences = cairo_surface_get_reference_count(surface);
    CSurfacePtr(surface).reset();
    CCairoPtr(cairo).reset();
    EXPECT_EQ(cairo_surface_get_reference_count(surface), surfaceReferences - 1);
    EXPECT_EQ(cairo_get_reference_count(cairo), 1u);
    CCairoPtr(cairo).reset();
    EXPECT_EQ(cairo_surface_get_reference_count(surface), 1u) << "the context gave back its references";
    CSurfacePtr(surface).reset();

    GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    gpointer watched = object;
    g_object_add_weak_pointer(object, &watched);
    g_object_ref(object);
    CGObjectPtr<GObject>(object).reset();
    ASSERT_EQ(watched, object) << "one reference is still held";
    {
        // A shared owner (the layouts that lines and page frames share) releases once too.
        std::shared_ptr<GObject> shared(object, CGObjectRelease{});
        std::shared_ptr<GObject> copy = shared;
    }
    EXPECT_EQ(watched, nullptr) << "the last reference went with the last owner";
}

// Every release takes a null handle without a GLib warning: a shared owner calls its release
// even when it was made from a null pointer, and a failed create leaves a null to own.
TEST(HandlesTest, NullHandlesAreReleasedQuietly)
{
    static int warnings = 0;
    warnings = 0;
    GLogFunc previous = g_log_set_default_handler(
        [](const gchar*, GLogLevelFlags level, const gchar*, gpointer) {
            if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
                ++warnings;
        },
        nullptr);
    {
        CCairoPtr cairo;
        CSurfacePtr surface;
        CPatternPtr pattern;
        CFontOptionsPtr options;
        CFontDescriptionPtr description;
        CFontMetricsPtr metrics;
        CAttrListPtr attributes;
        CTabArrayPtr tabs;
        CLayoutIterPtr iter;
        CErrorPtr error;
        CGMemoryPtr<char> memory;
        std::shared_ptr<PangoAttrList> sharedAttributes(static_cast<PangoAttrList*>(nullptr), CHandleRelease{});
        std::shared_ptr<PangoLayoutIter> sharedIter(static_cast<PangoLayoutIter*>(nullptr), CHandleRelease{});
        std::shared_ptr<PangoFontMetrics> sharedMetrics(static_cast<PangoFontMetrics*>(nullptr), CHandleRelease{});
        std::shared_ptr<PangoTabArray> sharedTabs(static_cast<PangoTabArray*>(nullptr), CHandleRelease{});
        std::shared_ptr<GError> sharedError(static_cast<GError*>(nullptr), CHandleRelease{});
        std::shared_ptr<GObject> sharedObject(static_cast<GObject*>(nullptr), CGObjectRelease{});
    }
    g_log_set_default_handler(previous, nullptr);
    EXPECT_EQ(warnings, 0);
}
