/*
 * Ties the dialog manager's callback to a C++ object. DoModal passes the object's address as the
 * creation parameter, DialogProc stores it in the window at WM_INITDIALOG and reads it back for
 * later messages, and Dispatch turns those into virtual calls. The window handle is valid from
 * WM_INITDIALOG until WM_NCDESTROY, so the item helpers have a dialog to work on only in between.
 */
#include "dialog.h"

#include <vector>

namespace kest {

HINSTANCE ProgramInstance() { return GetModuleHandleA(nullptr); }

INT_PTR CDialog::DoModal(HWND owner) {
    return DialogBoxParamA(ProgramInstance(), MAKEINTRESOURCEA(m_templateId), owner, DialogProc,
                           reinterpret_cast<LPARAM>(this));
}

std::string CDialog::GetItemText(int id) const {
    HWND item = Item(id);
    int length = GetWindowTextLengthA(item);
    if (length <= 0) return std::string();
    // One more than the length, for the terminating null: a text of 5 needs 6. The returned string
    // is cut to the count really copied.
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    int copied = GetWindowTextA(item, buffer.data(), length + 1);
    return std::string(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

void CDialog::SetItemText(int id, const std::string& text) {
    SetDlgItemTextA(m_hwnd, id, text.c_str());
}

void CDialog::CenterWindow() {
    RECT area;
    HWND owner = GetWindow(m_hwnd, GW_OWNER);
    // GetWindowRect comes last, so the owner's rectangle is used only if the owner is visible and
    // not minimized.
    if (!owner || !IsWindowVisible(owner) || IsIconic(owner) || !GetWindowRect(owner, &area))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    RECT self;
    if (!GetWindowRect(m_hwnd, &self)) return;
    int width = self.right - self.left;
    int height = self.bottom - self.top;
    int x = area.left + (area.right - area.left - width) / 2;
    int y = area.top + (area.bottom - area.top - height) / 2;
    // Keep the caption on the screen.
    RECT screen;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
    // Right and bottom are corrected before left and top, so an oversized dialog keeps its top
    // left corner visible: 1000 wide on a work area from 0 to 800, x becomes -200, then 0.
    if (x + width > screen.right) x = screen.right - width;
    if (y + height > screen.bottom) y = screen.bottom - height;
    if (x < screen.left) x = screen.left;
    if (y < screen.top) y = screen.top;
    SetWindowPos(m_hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CDialog* self = nullptr;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lParam);
        // Both links are set before Dispatch runs, because OnInitDialog already uses the window
        // handle.
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        self->m_hwnd = hwnd;
    } else {
        self = reinterpret_cast<CDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;  // messages before WM_INITDIALOG (WM_SETFONT)
    try {
        return self->Dispatch(message, wParam, lParam);
    } catch (...) {
        // Nothing may unwind through the dialog manager. A handler that failed (out of
        // memory) leaves the message to the default processing.
        return FALSE;
    }
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND: {
            WORD id = LOWORD(wParam);
            WORD code = HIWORD(wParam);
            if (id == IDOK && code == BN_CLICKED) {
                OnOK();
                return TRUE;
            }
            if (id == IDCANCEL && code == BN_CLICKED) {
                OnCancel();
                return TRUE;
            }
            return OnCommand(id, code, reinterpret_cast<HWND>(lParam)) ? TRUE : FALSE;
        }
        case WM_NCDESTROY:
            // Once the pointer is cleared, a later message to this window stops at the null check
            // in DialogProc instead of reaching the object.
            SetWindowLongPtrA(m_hwnd, DWLP_USER, 0);
            m_hwnd = nullptr;
            return FALSE;
        default: {
            INT_PTR result = FALSE;
            return OnMessage(message, wParam, lParam, result) ? result : FALSE;
        }
    }
}

}  // namespace kest
