#include "taskbar_progress.h"

#include <objbase.h>
#include <shobjidl.h>

UINT TaskbarButtonCreatedMessage() {
    static const UINT message = RegisterWindowMessageA("TaskbarButtonCreated");
    return message;
}

CTaskbarProgress::~CTaskbarProgress() { Release(); }

void CTaskbarProgress::Release() {
    if (m_list) m_list->Release();
    m_list = nullptr;
}

void CTaskbarProgress::Attach(HWND window) {
    Release();
    m_window = window;
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                reinterpret_cast<void**>(&list))) ||
        !list)
        return;
    if (FAILED(list->HrInit())) {
        list->Release();
        return;
    }
    m_list = list;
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
    m_list->SetProgressState(m_window, flag);
    if (state != State::None && range > 0) m_list->SetProgressValue(m_window, position, range);
}
