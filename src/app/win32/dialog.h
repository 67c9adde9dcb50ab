// A thin dialog layer over the Win32 dialog manager: a dialog object runs one template, keeps
// its window handle, and receives the messages of its dialog procedure as member calls.
// The procedure catches every exception, so none crosses into the system's code.
#pragma once

#include <windows.h>

#include <string>

namespace kest {

class CDialog {
  public:
    explicit CDialog(int templateId) : m_templateId(templateId) {}
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog modally, owned by `owner` (may be null). Returns the value given to
    // EndDialog, or -1 when the dialog could not be created.
    INT_PTR DoModal(HWND owner);

    HWND Handle() const { return m_hwnd; }
    HWND Item(int id) const { return GetDlgItem(m_hwnd, id); }
    std::string GetItemText(int id) const;
    void SetItemText(int id, const std::string& text);
    // Centres the dialog over its owner, or on the work area when it has none.
    void CenterWindow();

  protected:
    // WM_INITDIALOG. TRUE lets the system give the focus to the first tab stop.
    virtual BOOL OnInitDialog() { return TRUE; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // WM_COMMAND other than IDOK and IDCANCEL. True when handled.
    virtual bool OnCommand(WORD /*id*/, WORD /*code*/, HWND /*control*/) { return false; }
    // Any other message. True when handled; `result` is then the procedure's return value
    // (SetWindowLongPtr DWLP_MSGRESULT is the handler's business where a message needs it).
    virtual bool OnMessage(UINT /*message*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                           INT_PTR& /*result*/) {
        return false;
    }

    void EndDialog(INT_PTR result) { ::EndDialog(m_hwnd, result); }

  private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    int m_templateId;
    HWND m_hwnd = nullptr;
};

// The module whose resources the dialogs use: the running executable.
HINSTANCE ProgramInstance();

}  // namespace kest
