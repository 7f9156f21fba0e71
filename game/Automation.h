#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The automation vocabulary the scripting bridge and the browser host speak: result codes,
// interface identifiers, dispatch identifiers and flags, and a small variant. Values keep the
// numbers pages and hosts have always seen, so a result code or type tag reads the same here
// as in any automation trace.

using HRESULT = std::int32_t;
using DISPID = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
// "Let the browser decide": the security manager has no answer of its own.
inline constexpr HRESULT INET_E_DEFAULT_ACTION = static_cast<HRESULT>(0x800C0011u);

inline constexpr DISPID DISPID_UNKNOWN = -1;

// Invoke flags.
inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;

// An interface identifier.
struct Guid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];

    friend bool operator==(const Guid&, const Guid&) = default;
};

inline constexpr Guid IID_IUnknown { 0x00000000, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
inline constexpr Guid IID_IDispatch { 0x00020400, 0x0000, 0x0000, { 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46 } };
inline constexpr Guid IID_IInternetSecurityManager {
    0x79EAC9EE, 0xBAF9, 0x11CE, { 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B }
};

// Type tags of a variant.
enum VARTYPE : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_BOOL = 11,
};

// One automation value. Texts are UTF-8, the program's own text form; the page side converts at
// its edge. A VT_BOOL carries its number as given (the bridge answers 1 for true, not -1).
struct Variant {
    VARTYPE vt { VT_EMPTY };
    std::string bstrVal;
    std::int32_t lVal { 0 };
    std::int16_t boolVal { 0 };
    double dblVal { 0 };

    static Variant Text(std::string text) {
        Variant v;
        v.vt = VT_BSTR;
        v.bstrVal = std::move(text);
        return v;
    }
    static Variant Int(std::int32_t value) {
        Variant v;
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
    static Variant Bool(std::int16_t value) {
        Variant v;
        v.vt = VT_BOOL;
        v.boolVal = value;
        return v;
    }
    static Variant Real(double value) {
        Variant v;
        v.vt = VT_R8;
        v.dblVal = value;
        return v;
    }
    static Variant Null() {
        Variant v;
        v.vt = VT_NULL;
        return v;
    }

    friend bool operator==(const Variant&, const Variant&) = default;
};

// The arguments of one call, in the platform's order: the last script argument is element 0.
struct DISPPARAMS {
    std::vector<Variant> rgvarg;
};

// Text of an argument: a text as it is; a number in decimal; a boolean as "true" or "false"
// (nonzero is true); empty and null as the empty text.
std::string VariantToText(const Variant& value);

// A 32-bit integer of an argument: integers as they are; a real or a decimal text (blanks
// around it allowed) cut toward zero when it lies in the 32-bit range; a boolean as 1 or 0;
// anything else, a number out of range included, as 0.
std::int32_t VariantToInt32(const Variant& value);
