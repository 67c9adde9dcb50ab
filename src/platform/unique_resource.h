// The one owner of every handle the program holds (files, registry keys, mutexes, GDI objects,
// item lists, ...): it closes its handle when it goes, and moves but never copies.
//
// `Traits` says what the handle is and how it is closed:
//   using Handle = ...;                    the handle's type
//   static Handle Invalid();               the value that holds nothing
//   void Close(Handle handle) const;       frees a handle that is not Invalid()
// A Traits with state (the registry a key came from) is given to the constructor.
#pragma once

#include <utility>

namespace kest {

template <typename Traits>
class CUniqueResource : private Traits {
  public:
    using Handle = typename Traits::Handle;

    CUniqueResource() : m_handle(Traits::Invalid()) {}
    explicit CUniqueResource(Traits traits)
        : Traits(std::move(traits)), m_handle(Traits::Invalid()) {}
    explicit CUniqueResource(Handle handle, Traits traits = Traits())
        : Traits(std::move(traits)), m_handle(handle) {}
    ~CUniqueResource() { Reset(); }

    CUniqueResource(CUniqueResource&& other) noexcept
        : Traits(static_cast<const Traits&>(other)), m_handle(other.Release()) {}
    CUniqueResource& operator=(CUniqueResource&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
            static_cast<Traits&>(*this) = static_cast<const Traits&>(other);
        }
        return *this;
    }
    CUniqueResource(const CUniqueResource&) = delete;
    CUniqueResource& operator=(const CUniqueResource&) = delete;

    Handle Get() const { return m_handle; }
    bool IsValid() const { return m_handle != Traits::Invalid(); }
    explicit operator bool() const { return IsValid(); }

    // Closes what is held and takes `handle` over.
    void Reset(Handle handle = Traits::Invalid()) {
        if (IsValid()) Traits::Close(m_handle);
        m_handle = handle;
    }
    // Gives the handle up without closing it.
    Handle Release() { return std::exchange(m_handle, Traits::Invalid()); }
    // Where a call that opens a handle puts it (what is held before is closed first).
    Handle* Out() {
        Reset();
        return &m_handle;
    }

  private:
    Handle m_handle;
};

}  // namespace kest
