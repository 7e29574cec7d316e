// The in-process clipboard of the headless backend: text and an owner flag, and the
// notification a change would bring on a desktop.

#include "platform/clipboard/ClipboardBackend.h"

#include <mutex>

namespace {

// Keeps the text and the owner flag under one mutex. TakeEmpty makes this process the owner and
// SetForeignText hands ownership to another program, so IsOwnedHere reflects whichever of the two
// ran last.
class CInProcessClipboard : public CClipboardBackend {
public:
    const char* GetKind() const override { return "in-process"; }

    void Watch(std::function<void()> changed) override
    {
        std::lock_guard lock(m_mutex);
        m_changed = std::move(changed);
    }

    void TakeEmpty() override
    {
        std::lock_guard lock(m_mutex);
        m_text.clear();
        m_ownedHere = true;
    }

    bool IsOwnedHere() override
    {
        std::lock_guard lock(m_mutex);
        return m_ownedHere;
    }

    std::string GetText() override
    {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

    // Copies the callback under the lock and calls it only after the lock is released. The
    // callback can then call GetText or IsOwnedHere without blocking on the non-recursive m_mutex.
    bool SetForeignText(const std::string& utf8Text) override
    {
        std::function<void()> changed;
        {
            std::lock_guard lock(m_mutex);
            m_text = utf8Text;
            m_ownedHere = false;
            changed = m_changed;
        }
        if (changed)
            changed();
        return true;
    }

    // False because TakeEmpty never calls m_changed, so CloseClipboard reports an emptying itself.
    bool ReportsOwnChanges() const override { return false; }

private:
    std::mutex m_mutex;
    std::function<void()> m_changed;
    std::string m_text;
    bool m_ownedHere = false;
};

} // namespace

std::unique_ptr<CClipboardBackend> MakeInProcessClipboard()
{
    return std::make_unique<CInProcessClipboard>();
}
