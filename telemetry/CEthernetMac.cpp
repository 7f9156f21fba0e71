/*
 * Formats the machine's adapter hardware addresses as text, one adapter per call, reading them
 * through a process-wide source that SetAdapterSource can replace.
 */
#include "telemetry/CEthernetMac.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_sourceMutex;
CEthernetMac::AdapterSource g_source;

bool ReadAdapters(std::vector<platform::HardwareAddress>* adapters) {
    CEthernetMac::AdapterSource source;
    {
        std::lock_guard lock(g_sourceMutex);
        // The source is copied under the lock and called outside it, so a slow source does not
        // hold up SetAdapterSource.
        source = g_source;
    }
    adapters->clear();
    return source ? source(adapters) : platform::ListAdapterAddresses(adapters);
}

}  // namespace

std::string CEthernetMac::GetMacText() {
    // The list is read again at every call; the position stays with the object.
    if (!ReadAdapters(&m_adapters) || m_current >= m_adapters.size()) return {};
    const platform::HardwareAddress& address = m_adapters[m_current++];
    char text[13] {};
    // Six bytes become twelve uppercase digits, for example 00 1a 2b 3c 4d 5e gives
    // "001A2B3C4D5E".
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", address[0], address[1], address[2], address[3],
                  address[4], address[5]);
    return text;
}

void CEthernetMac::SetAdapterSource(AdapterSource source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}
