// Printing with GTK: the print dialog chooses the printer, and each page is drawn from the
// same page frames as the PDF and the pictures, scaled to fit the printer's paper when the
// paper is not the page's size.

#include "platform/print/PrintGtk.h"

#include "docengine/Document.h"
#include "docengine/render/DocumentRender.h"
#include "platform/handles/Handles.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// State shared between RunGtkPrint and the signal handlers through the user-data pointer: the
// document to draw and the outcome of drawing.
struct CPrintJob {
    CDocument* document = nullptr;
    // Starts as Ok(); each page that fails overwrites it, so the last failure is the one reported.
    Result<void> drawn;
};

GtkPageSetup* MakePageSetup(const CPageSize& size)
{
    GtkPageSetup* setup = gtk_page_setup_new();
    // A square page counts as portrait.
    bool landscape = size.width > size.height;
    double paperWidth = landscape ? size.height : size.width;
    double paperHeight = landscape ? size.width : size.height;
    // The paper is always given portrait, with the orientation carrying the turn: a 842 × 595
    // point page becomes 595 × 842 paper set to landscape.
    GtkPaperSize* paper = gtk_paper_size_new_custom("kestrin-page", "Page", paperWidth, paperHeight, GTK_UNIT_POINTS);
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_paper_size_free(paper);
    gtk_page_setup_set_orientation(setup, landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);
    // Zero margins on all four sides let the whole page reach the paper's edges.
    for (auto side : {&gtk_page_setup_set_top_margin, &gtk_page_setup_set_bottom_margin,
                      &gtk_page_setup_set_left_margin, &gtk_page_setup_set_right_margin})
        (*side)(setup, 0, GTK_UNIT_POINTS);
    return setup;
}

void OnRequestPageSetup(GtkPrintOperation*, GtkPrintContext*, gint page, GtkPageSetup* setup, gpointer data)
{
    auto* job = static_cast<CPrintJob*>(data);
    // GTK's page index is passed straight on as the document's index.
    auto size = GetDocumentPageSize(*job->document, page);
    // On failure the setup is left as GTK gave it; OnDrawPage then meets the same failure and
    // records it.
    if (!size)
        return;
    CGObjectPtr<GtkPageSetup> wanted(MakePageSetup(*size));
    // Only the paper size and orientation are copied into GTK's setup, because that object is
    // GTK's and cannot be replaced.
    gtk_page_setup_set_paper_size(setup, gtk_page_setup_get_paper_size(wanted.get()));
    gtk_page_setup_set_orientation(setup, gtk_page_setup_get_orientation(wanted.get()));
}

void OnDrawPage(GtkPrintOperation*, GtkPrintContext* context, gint page, gpointer data)
{
    auto* job = static_cast<CPrintJob*>(data);
    auto size = GetDocumentPageSize(*job->document, page);
    if (!size) {
        job->drawn = size.GetError();
        return;
    }
    cairo_t* cairo = gtk_print_context_get_cairo_context(context);
    // The context is in points with the full paper as origin; shrink a page that the
    // chosen paper cannot hold, and centre it.
    double paperWidth = gtk_print_context_get_width(context);
    double paperHeight = gtk_print_context_get_height(context);
    // The scale never goes above 1, so a page only shrinks. A 842 × 595 page on 595 × 842 paper
    // gives min(1, 0.707, 1.415) = 0.707, a drawn size of 595 × 421, and a downward shift of about
    // 211 points to centre it.
    double scale = std::min({1.0, paperWidth / size->width, paperHeight / size->height});
    // save and restore keep this page's shift and scale out of the context that the next page
    // uses.
    cairo_save(cairo);
    cairo_translate(cairo, (paperWidth - size->width * scale) / 2, (paperHeight - size->height * scale) / 2);
    cairo_scale(cairo, scale, scale);
    Result<void> drawn = DrawDocumentPage(cairo, *job->document, page);
    cairo_restore(cairo);
    if (!drawn)
        job->drawn = drawn;
}

} // namespace

bool IsGtkPrintAvailable()
{
    // Passing no arguments lets GTK initialise without parsing a command line; the call returns
    // false when no display can be opened.
    return gtk_init_check(nullptr, nullptr);
}

Result<void> RunGtkPrint(CDocument& document, const CPrintRequest& request, GtkPrintTarget target,
                         const std::string& exportPath)
{
    if (!IsGtkPrintAvailable())
        return MakeError(ErrorKind::Unsupported, "no display for printing");
    int pageCount = document.GetPageCount();
    // The first page's size gives the default setup that the dialog shows.
    auto firstSize = GetDocumentPageSize(document, 0);
    if (!firstSize)
        return firstSize.GetError();

    CPrintJob job{&document, Ok()};
    CGObjectPtr<GtkPrintOperation> operation(gtk_print_operation_new());
    CGObjectPtr<GtkPageSetup> setup(MakePageSetup(*firstSize));
    gtk_print_operation_set_default_page_setup(operation.get(), setup.get());
    gtk_print_operation_set_n_pages(operation.get(), pageCount);
    gtk_print_operation_set_unit(operation.get(), GTK_UNIT_POINTS);
    // Together with the points unit, this puts the context's origin at the paper's corner, which
    // is what OnDrawPage centres against.
    gtk_print_operation_set_use_full_page(operation.get(), TRUE);
    gtk_print_operation_set_job_name(operation.get(), request.jobName.c_str());
    gtk_print_operation_set_embed_page_setup(operation.get(), TRUE);
    // &job points to this stack frame; this works because gtk_print_operation_run is not made
    // asynchronous here, so every handler runs before this function returns.
    g_signal_connect(operation.get(), "request-page-setup", G_CALLBACK(OnRequestPageSetup), &job);
    g_signal_connect(operation.get(), "draw-page", G_CALLBACK(OnDrawPage), &job);

    GtkPrintOperationAction action = GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG;
    if (target == GtkPrintTarget::ExportPdf) {
        action = GTK_PRINT_OPERATION_ACTION_EXPORT;
        gtk_print_operation_set_export_filename(operation.get(), exportPath.c_str());
    }
    GError* reported = nullptr;
    GtkPrintOperationResult result =
        gtk_print_operation_run(operation.get(), action, static_cast<GtkWindow*>(request.parentWindow), &reported);
    // CErrorPtr owns whatever GError the run reported, so each return path releases it.
    CErrorPtr error(reported);
    if (result == GTK_PRINT_OPERATION_RESULT_ERROR)
        return MakeError(ErrorKind::Io, error && error->message ? error->message : "printing failed");
    if (result == GTK_PRINT_OPERATION_RESULT_CANCEL)
        return MakeError(ErrorKind::Cancelled, "printing was cancelled");
    // A run that GTK reports as done can still carry a page that failed to draw; job.drawn reports
    // that.
    return job.drawn;
}
