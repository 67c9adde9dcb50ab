/*
 * Mirrors the run's progress on the taskbar button through the shell's COM interface. Attach
 * obtains the interface and remembers the window; Show then translates each state into the shell's
 * flag. An empty m_list is the one sign that there is no taskbar to talk to, and it turns Show
 * into nothing.
 */
#include "taskbar_progress.h"

#include <objbase.h>
#include <shobjidl.h>

#include <utility>

namespace kest {

UINT TaskbarButtonCreatedMessage() {
    // Registered once, on the first call; the same string gives the same number to every program
    // in the session, which is how the shell's broadcast is recognised.
    static const UINT message = RegisterWindowMessageA("TaskbarButtonCreated");
    return message;
}

CTaskbarProgress::CTaskbarProgress() = default;
CTaskbarProgress::~CTaskbarProgress() = default;

void CTaskbarProgress::Attach(HWND window) {
    // Dropped first, so that a failed second Attach leaves no interface behind from the earlier
    // button.
    m_list.Reset();
    m_window = window;
    CComInterface<ITaskbarList3> list;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(list.Out()))) ||
        !list || FAILED(list.Get()->HrInit()))
        return;
    // Stored only after HrInit has succeeded, which the interface requires before its other
    // methods are used.
    m_list = std::move(list);
}

void CTaskbarProgress::Show(State state, std::uint32_t position, std::uint32_t range) {
    if (!m_list) return;
    TBPFLAG flag = TBPF_NOPROGRESS;
    switch (state) {
        case State::None:
            flag = TBPF_NOPROGRESS;
            break;
        case State::Normal:
            flag = TBPF_NORMAL;
            break;
        case State::Paused:
            flag = TBPF_PAUSED;
            break;
        case State::Error:
            flag = TBPF_ERROR;
            break;
    }
    m_list.Get()->SetProgressState(m_window, flag);
    // With a range of 0 the state is still set above; only the position is left out.
    if (state != State::None && range > 0)
        m_list.Get()->SetProgressValue(m_window, position, range);
}

}  // namespace kest
