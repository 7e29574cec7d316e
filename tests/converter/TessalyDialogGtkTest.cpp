// Tessaly's manual dialog in this process on the gtk backend, on a private Xvfb screen of
// 1400 x 900 pixels and in a locale other than Korean, used with the pointer and the keys
// that xdotool sends through the X server. The widgets' real places are read from GTK on the
// user-interface thread while the dialog's modal loop runs; a driver thread does the rest.

#include "converter/TessalyDlg.h"
#include "converter/TessalyNames.h"
#include "converter/TessalyResources.h"

#include "TestSupport.h"
#include "WaitUntil.h"
#include "XvfbServer.h"
#include "platform/kernel/SharedBlock.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/GtkPeers.h"
#include "platform/ui/UiBackend.h"

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1400;
constexpr int kScreenHeight = 900;

// The display for the whole program: the backend binds to the first one it sees.
class CDisplayEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/xdotool"})
            ASSERT_TRUE(std::filesystem::exists(tool)) << tool << " is needed (scripts/setup-debian installs it)";
        m_server = std::make_unique<CXvfb>();
        ASSERT_TRUE(m_server->Start(kScreenWidth, kScreenHeight));
        setenv("DISPLAY", m_server->Display().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("KESTRIN_HEADLESS");
        // A machine without a Korean locale: GTK's own texts would be English.
        setenv("LC_ALL", "C.UTF-8", 1);
        // The file chooser keeps its settings in memory instead of asking for a session bus.
        setenv("GSETTINGS_BACKEND", "memory", 1);
        unsetenv("LANGUAGE");
        ASSERT_EQ(GetUiBackendName(), "gtk");
        GetUiBackend().AttachToThread();
    }
    void TearDown() override { m_server.reset(); }

private:
    std::unique_ptr<CXvfb> m_server;
};

const auto* const g_display = ::testing::AddGlobalTestEnvironment(new CDisplayEnvironment);

// Runs the function on the user-interface thread (which holds GLib's default main context
// and is inside a modal loop) and gives its result; nothing when it did not run in time.
template <typename Function>
auto OnUiThread(Function function) -> std::optional<decltype(function())>
{
    using Value = decltype(function());
    struct CCall {
        Function function;
        std::promise<Value> promise;
    };
    auto call = std::make_shared<CCall>(CCall{std::move(function), {}});
    std::future<Value> result = call->promise.get_future();
    auto* held = new std::shared_ptr<CCall>(call);
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto& pending = *static_cast<std::shared_ptr<CCall>*>(data);
            pending->promise.set_value(pending->function());
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<CCall>*>(data); });
    if (result.wait_for(20s) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

// Waits, with a watchdog, until the condition holds on the user-interface thread.
bool WaitOnUiThread(const std::function<bool()>& condition, std::chrono::seconds limit = 30s)
{
    return WaitUntil([&] { return OnUiThread(condition).value_or(false); }, limit, 100ms);
}

void Xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "/usr/bin/xdotool");
    auto started = SpawnProgram(arguments, SpawnWindow::Normal);
    ASSERT_TRUE(started.IsOk());
    EXPECT_EQ(WaitWithWatchdog(*started, 20s), 0) << arguments[1];
}

// A widget's place on the screen, as GTK has allocated and drawn it.
CRect ScreenRectOf(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    int originX = 0;
    int originY = 0;
    if (GdkWindow* window = gtk_widget_get_window(top))
        gdk_window_get_origin(window, &originX, &originY);
    GtkAllocation allocation{};
    gtk_widget_get_allocation(widget, &allocation);
    return MakeRect(originX + x, originY + y, allocation.width, allocation.height);
}

void ClickAt(const CRect& rect, int button = 1)
{
    // No --sync: it waits for a movement that never comes when the pointer is there already.
    Xdotool({"mousemove", std::to_string(rect.left + rect.Width() / 2),
             std::to_string(rect.top + rect.Height() / 2), "click", std::to_string(button)});
}

bool OnScreen(const CRect& rect)
{
    return rect.left >= 0 && rect.top >= 0 && rect.right <= kScreenWidth && rect.bottom <= kScreenHeight;
}

bool Overlap(const CRect& a, const CRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The visible dialog of that kind that is not the main dialog, or null.
template <typename Test>
GtkWidget* FindShownWindow(Test test)
{
    GList* windows = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* at = windows; at && !found; at = at->next) {
        auto* widget = GTK_WIDGET(at->data);
        if (gtk_widget_get_mapped(widget) && test(widget))
            found = widget;
    }
    g_list_free(windows);
    return found;
}

GtkWidget* ShownMessageBox()
{
    return FindShownWindow([](GtkWidget* widget) { return GTK_IS_MESSAGE_DIALOG(widget); });
}

GtkWidget* ShownChooser()
{
    return FindShownWindow([](GtkWidget* widget) { return GTK_IS_FILE_CHOOSER_DIALOG(widget); });
}

// The text of the dialog's button for the response, or nothing when it has none.
std::optional<std::string> ButtonText(GtkWidget* dialog, gint response)
{
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
    if (!button || !GTK_IS_BUTTON(button))
        return std::nullopt;
    return std::string(gtk_button_get_label(GTK_BUTTON(button)));
}

std::optional<CRect> ButtonRect(gint response, const std::function<GtkWidget*()>& findDialog)
{
    return OnUiThread([&] {
        GtkWidget* dialog = findDialog();
        GtkWidget* button = dialog ? gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response) : nullptr;
        return button ? ScreenRectOf(button) : CRect{};
    });
}

// The first button with that text inside the widget, or null.
GtkWidget* FindButton(GtkWidget* widget, const char* text)
{
    if (GTK_IS_BUTTON(widget) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(widget)), text) == 0)
        return widget;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* at = children; at && !found; at = at->next)
            found = FindButton(GTK_WIDGET(at->data), text);
        g_list_free(children);
    }
    return found;
}

// Whether a label inside the widget (internal children too) reads the text, mnemonic included.
bool HasLabel(GtkWidget* widget, const char* text)
{
    if (GTK_IS_LABEL(widget) && g_strcmp0(gtk_label_get_label(GTK_LABEL(widget)), text) == 0)
        return true;
    bool found = false;
    if (GTK_IS_CONTAINER(widget)) {
        struct CSearch {
            const char* text;
            bool* found;
        } search{text, &found};
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer data) {
                auto* at = static_cast<CSearch*>(data);
                if (!*at->found)
                    *at->found = HasLabel(child, at->text);
            },
            &search);
    }
    return found;
}

GtkWidget* ShownWindowTitled(const char* title)
{
    return FindShownWindow([title](GtkWidget* widget) {
        return GTK_IS_WINDOW(widget) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(widget)), title) == 0;
    });
}

GtkWidget* ShownMenuWindow()
{
    return FindShownWindow([](GtkWidget* widget) {
        GtkWidget* child = GTK_IS_WINDOW(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
        return child && GTK_IS_MENU(child);
    });
}

// Whatever a failed step left open is closed, so that every modal loop ends: menus are
// dismissed, GTK's dialogs answered with a cancel, the program's own windows sent a close.
void CloseEverything()
{
    for (int round = 0; round < 5; ++round) {
        const bool anything = OnUiThread([] {
            bool found = false;
            GList* windows = gtk_window_list_toplevels();
            for (GList* at = windows; at; at = at->next) {
                auto* widget = GTK_WIDGET(at->data);
                if (!gtk_widget_get_mapped(widget))
                    continue;
                GtkWidget* child = GTK_IS_WINDOW(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
                if (child && GTK_IS_MENU(child)) {
                    gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
                    found = true;
                } else if (GTK_IS_DIALOG(widget)) {
                    gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_CANCEL);
                    found = true;
                } else if (auto* window = static_cast<CWindow*>(g_object_get_data(G_OBJECT(widget), "kestrin-window"))) {
                    PostMessage(window->GetHandle(), WM_CLOSE);
                    found = true;
                }
            }
            g_list_free(windows);
            return found;
        }).value_or(false);
        if (!anything)
            return;
        std::this_thread::sleep_for(200ms);
    }
}

class TessalyDialogGtkTest : public CIsolatedFolderTest {
protected:
    TessalyDialogGtkTest() { (void)CSharedBlock::Remove(kTessalyBlockName); }
    ~TessalyDialogGtkTest() override
    {
        SetMessageBoxAnswerer(nullptr);
        SetFileDialogAnswerer(nullptr);
    }

    // Runs the driver on its own thread while this thread runs the modal part; the driver
    // ends the modal part with its last step.
    void RunWithDriver(const std::function<void()>& modal, const std::function<void()>& driver)
    {
        std::atomic<bool> driven = false;
        std::thread thread([&] {
            driver();
            CloseEverything();
            driven = true;
        });
        modal();
        // The driver may still ask this thread for something while it closes what is left.
        while (!driven) {
            if (!g_main_context_iteration(nullptr, FALSE))
                std::this_thread::sleep_for(10ms);
        }
        thread.join();
    }
};

} // namespace

TEST_F(TessalyDialogGtkTest, ManualDialogFitsTheScreenAndItsButtonsKeepToTheirPlaces)
{
    CTessalyDlg dialog;
    RunWithDriver([&] { dialog.DoModal(); }, [&] {
        struct CControlPlace {
            int id;
            CRect shown;  // where GTK has put it
            CRect layout; // where the dialog's layout puts it, in screen pixels
        };
        ASSERT_TRUE(WaitOnUiThread([&] {
            const CWindow* button = dialog.GetDlgItem(IDC_OPEN_BUTTON);
            return button && PeerOf(*button) && gtk_widget_get_mapped(PeerOf(*button)->widget);
        })) << "the dialog was never shown";
        const auto places = OnUiThread([&] {
            std::vector<CControlPlace> result;
            const CRect client = ScreenRectOf(PeerOf(dialog)->inner);
            for (const int id : {IDC_PATH_LABEL, IDC_PATH_EDIT, IDC_OPEN_BUTTON, IDC_FOLDER_LABEL, IDC_FOLDER_EDIT,
                                 IDC_CONVERT_BUTTON, IDC_HWP_CONTROL}) {
                const CWindow* control = dialog.GetDlgItem(id);
                CRect layout = control->GetWindowRect();
                layout = MakeRect(client.left + layout.left, client.top + layout.top, layout.Width(), layout.Height());
                result.push_back(CControlPlace{id, ScreenRectOf(PeerOf(*control)->widget), layout});
            }
            result.push_back(CControlPlace{0, client, client});
            return result;
        });
        ASSERT_TRUE(places.has_value());
        for (const CControlPlace& place : *places) {
            SCOPED_TRACE(place.id);
            // The whole dialog, the path box and the open button included, is on the screen.
            EXPECT_TRUE(OnScreen(place.shown)) << place.shown.left << "," << place.shown.top << " "
                                               << place.shown.Width() << "x" << place.shown.Height();
            EXPECT_EQ(place.shown.top, place.layout.top);
            // The framed controls, the buttons and the edit boxes, keep to their boxes.
            if (place.id == IDC_OPEN_BUTTON || place.id == IDC_CONVERT_BUTTON || place.id == IDC_PATH_EDIT ||
                place.id == IDC_FOLDER_EDIT)
                EXPECT_LE(place.shown.Height(), place.layout.Height());
        }
        const auto shown = [&](int id) {
            for (const CControlPlace& place : *places)
                if (place.id == id)
                    return place.shown;
            return CRect{};
        };
        // No control reaches over another: the open button stops above the convert button.
        for (size_t a = 0; a < places->size(); ++a) {
            for (size_t b = a + 1; b < places->size(); ++b) {
                const CControlPlace& one = (*places)[a];
                const CControlPlace& other = (*places)[b];
                if (one.id != 0 && other.id != 0)
                    EXPECT_FALSE(Overlap(one.shown, other.shown)) << one.id << " and " << other.id;
            }
        }

        // The open button, clicked where it is shown, opens the file chooser.
        ClickAt(shown(IDC_OPEN_BUTTON));
        EXPECT_TRUE(WaitOnUiThread([] { return ShownChooser() != nullptr; })) << "the open button was not reached";
    });
}

TEST_F(TessalyDialogGtkTest, ButtonsSpeakKoreanAndTheWindowMenuTakesItsMnemonic)
{
    CTessalyDlg dialog;
    RunWithDriver([&] { dialog.DoModal(); }, [&] {
        ASSERT_TRUE(WaitOnUiThread([&] {
            const CWindow* button = dialog.GetDlgItem(IDC_OPEN_BUTTON);
            return button && PeerOf(*button) && gtk_widget_get_mapped(PeerOf(*button)->widget);
        }));
        const auto controlRect = [&](int id) {
            return OnUiThread([&] { return ScreenRectOf(PeerOf(*dialog.GetDlgItem(id))->widget); }).value_or(CRect{});
        };

        // The open button's chooser: 취소 and 열기. 취소 closes it and nothing is opened.
        ClickAt(controlRect(IDC_OPEN_BUTTON));
        ASSERT_TRUE(WaitOnUiThread([] { return ShownChooser() != nullptr; }));
        EXPECT_EQ(OnUiThread([] { return ButtonText(ShownChooser(), GTK_RESPONSE_CANCEL); }).value_or(std::nullopt),
                  "취소");
        EXPECT_EQ(OnUiThread([] { return ButtonText(ShownChooser(), GTK_RESPONSE_ACCEPT); }).value_or(std::nullopt),
                  "열기");
        ClickAt(ButtonRect(GTK_RESPONSE_CANCEL, ShownChooser).value_or(CRect{}));
        ASSERT_TRUE(WaitOnUiThread([] { return ShownChooser() == nullptr; })) << "취소 did not close the chooser";

        // Converting without a picture folder: the message box has one button, 확인.
        ClickAt(controlRect(IDC_CONVERT_BUTTON));
        ASSERT_TRUE(WaitOnUiThread([] { return ShownMessageBox() != nullptr; }));
        EXPECT_EQ(OnUiThread([] { return ButtonText(ShownMessageBox(), GTK_RESPONSE_OK); }).value_or(std::nullopt),
                  "확인");
        EXPECT_EQ(OnUiThread([] { return ButtonText(ShownMessageBox(), GTK_RESPONSE_CANCEL); }).value_or("?"),
                  std::nullopt);
        ClickAt(ButtonRect(GTK_RESPONSE_OK, ShownMessageBox).value_or(CRect{}));
        ASSERT_TRUE(WaitOnUiThread([] { return ShownMessageBox() == nullptr; })) << "확인 did not close the box";

        // A right click into the empty corner of the client area opens the window menu; its
        // about item shows "Tessaly 정보(A)..." with A as its mnemonic, so the key A opens the
        // about box.
        const CRect client = OnUiThread([&] { return ScreenRectOf(PeerOf(dialog)->inner); }).value_or(CRect{});
        ClickAt(MakeRect(client.left + 2, client.top + 2, 2, 2), 3);
        ASSERT_TRUE(WaitOnUiThread([] { return ShownMenuWindow() != nullptr; })) << "the window menu did not open";
        const auto label = OnUiThread([] {
            std::string texts;
            GtkWidget* menu = gtk_bin_get_child(GTK_BIN(ShownMenuWindow()));
            GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
            for (GList* at = items; at; at = at->next) {
                GtkWidget* child = GTK_IS_BIN(at->data) ? gtk_bin_get_child(GTK_BIN(at->data)) : nullptr;
                if (child && GTK_IS_LABEL(child) && gtk_label_get_mnemonic_keyval(GTK_LABEL(child)) == GDK_KEY_a)
                    texts += gtk_label_get_text(GTK_LABEL(child));
            }
            g_list_free(items);
            return texts;
        });
        EXPECT_EQ(label.value_or(""), "Tessaly 정보(A)...");
        Xdotool({"key", "a"});
        ASSERT_TRUE(WaitOnUiThread([] { return ShownWindowTitled("Tessaly 정보") != nullptr; }))
            << "the key A did not open the about box";
        // The about box's own button says 확인 and closes it.
        const auto okButton = OnUiThread([] {
            GtkWidget* button = FindButton(ShownWindowTitled("Tessaly 정보"), "확인");
            return button ? std::optional(ScreenRectOf(button)) : std::nullopt;
        });
        ASSERT_TRUE(okButton.has_value() && okButton->has_value()) << "the about box has no 확인 button";
        ClickAt(**okButton);
        EXPECT_TRUE(WaitOnUiThread([] { return ShownWindowTitled("Tessaly 정보") == nullptr; }));
    });
}

TEST_F(TessalyDialogGtkTest, MessageBoxAndSaveChooserButtonsSpeakKoreanAndAnswerAsLabelled)
{
    // An OK and Cancel box: 확인 and 취소, and a click on 취소 answers Cancel.
    std::optional<MessageBoxAnswer> answer;
    RunWithDriver([&] { answer = ShowMessageBox("저장할까요?", MessageBoxButtons::OkCancel); }, [&] {
        ASSERT_TRUE(WaitOnUiThread([] { return ShownMessageBox() != nullptr; }));
        EXPECT_EQ(OnUiThread([] { return ButtonText(ShownMessageBox(), GTK_RESPONSE_OK); }).value_or(std::nullopt),
                  "확인");
        EXPECT_EQ(OnUiThread([] { return ButtonText(ShownMessageBox(), GTK_RESPONSE_CANCEL); }).value_or(std::nullopt),
                  "취소");
        ClickAt(ButtonRect(GTK_RESPONSE_CANCEL, ShownMessageBox).value_or(CRect{}));
    });
    EXPECT_EQ(answer, MessageBoxAnswer::Cancel);

    // A save chooser: 취소 and 저장, and GTK's own texts in it in Korean too (its name box).
    std::optional<std::string> chosen = "not answered";
    CFileDialogRequest request;
    request.kind = FileDialogKind::Save;
    request.initialName = "책";
    RunWithDriver([&] { chosen = ShowFileDialog(request); }, [&] {
        ASSERT_TRUE(WaitOnUiThread([] { return ShownChooser() != nullptr; }));
        EXPECT_EQ(OnUiThread([] { return ButtonText(ShownChooser(), GTK_RESPONSE_ACCEPT); }).value_or(std::nullopt),
                  "저장");
        EXPECT_EQ(OnUiThread([] { return ButtonText(ShownChooser(), GTK_RESPONSE_CANCEL); }).value_or(std::nullopt),
                  "취소");
        EXPECT_TRUE(OnUiThread([] { return HasLabel(ShownChooser(), "이름(_N):"); }).value_or(false))
            << "the chooser's own name label is not in Korean";
        ClickAt(ButtonRect(GTK_RESPONSE_CANCEL, ShownChooser).value_or(CRect{}));
    });
    EXPECT_EQ(chosen, std::nullopt);
}
