// COM for the calling thread for as long as the object lives (the shell's folder browser and
// the taskbar need it). A thread where COM is already set up differently goes on without.
#pragma once

#include <objbase.h>
#include <windows.h>

namespace kest {

class CComApartment {
  public:
    CComApartment() : m_ok(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~CComApartment() {
        if (m_ok) CoUninitialize();
    }
    CComApartment(const CComApartment&) = delete;
    CComApartment& operator=(const CComApartment&) = delete;

  private:
    bool m_ok;
};

}  // namespace kest
