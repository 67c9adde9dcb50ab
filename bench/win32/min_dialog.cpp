// Baseline for the start-up benchmark: the smallest dialog program, a modal dialog of the
// progress window's size with an edit and two progress bars, built from a template in memory.
#include <windows.h>
// After <windows.h>, which it needs.
#include <commctrl.h>

#include <cstring>
#include <vector>

namespace {

// Appends a WORD-aligned string in UTF-16 (ASCII only).
void PutString(std::vector<WORD>& t, const char* s) {
    while (*s) t.push_back(static_cast<WORD>(*s++));
    t.push_back(0);
}

void PutItem(std::vector<WORD>& t, DWORD style, short x, short y, short cx, short cy, WORD id,
             const char* cls) {
    while (t.size() % 2) t.push_back(0);  // DWORD alignment
    DLGITEMTEMPLATE item{};
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.id = id;
    const WORD* p = reinterpret_cast<const WORD*>(&item);
    t.insert(t.end(), p, p + sizeof item / sizeof(WORD));
    PutString(t, cls);
    t.push_back(0);  // no text
    t.push_back(0);  // no creation data
}

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_CLOSE) {
        EndDialog(dlg, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    std::vector<WORD> t;
    DLGTEMPLATE dlg{};
    dlg.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    dlg.cdit = 3;
    dlg.cx = 226;
    dlg.cy = 101;
    const WORD* p = reinterpret_cast<const WORD*>(&dlg);
    t.insert(t.end(), p, p + sizeof dlg / sizeof(WORD));
    t.push_back(0);  // no menu
    t.push_back(0);  // default class
    PutString(t, "MinDialog");
    t.push_back(8);
    PutString(t, "MS Sans Serif");
    PutItem(t, WS_BORDER | WS_VSCROLL | ES_MULTILINE | ES_READONLY, 7, 7, 212, 50, 1002, "EDIT");
    PutItem(t, WS_BORDER, 7, 63, 212, 14, 1001, "msctls_progress32");
    PutItem(t, WS_BORDER, 7, 79, 212, 14, 1000, "msctls_progress32");
    DialogBoxIndirectParamA(instance, reinterpret_cast<DLGTEMPLATE*>(t.data()), nullptr, Proc, 0);
    return 0;
}
