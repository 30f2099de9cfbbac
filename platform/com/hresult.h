// HRESULT, the 32-bit result of every call across the COM-shaped interfaces, with the values Windows gives
// its codes, so that a result reads the same on both sides of a loaded library.
#pragma once

#include <cstdint>

namespace kestrum::platform::com {

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using UINT = std::uint32_t;
using UINT_PTR = std::uintptr_t;
using BOOL = int;

[[nodiscard]] constexpr HRESULT ToHresult(std::uint32_t bits) {
    return static_cast<HRESULT>(bits);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = ToHresult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = ToHresult(0x80004002);
inline constexpr HRESULT E_POINTER = ToHresult(0x80004003);
inline constexpr HRESULT E_FAIL = ToHresult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = ToHresult(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = ToHresult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = ToHresult(0x80070057);
inline constexpr HRESULT DV_E_FORMATETC = ToHresult(0x80040064);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = ToHresult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = ToHresult(0x80040111);

constexpr bool Succeeded(HRESULT result) {
    return result >= 0;
}

constexpr bool Failed(HRESULT result) {
    return result < 0;
}

} // namespace kestrum::platform::com
