/*
 * Fills one ProbedHardware from four separate sources: the system info call, DXGI, the memory
 * status call and the registry. Each source stands alone, so one that fails leaves its field at
 * the default, or the processor count at its fallback, and the rest are still filled. Adapter and
 * processor names arrive as fixed wide buffers, and probe_text turns both into trimmed UTF-8.
 */
#include "platform/hardware_probe.h"

#include <windows.h>
#include <dxgi.h>

#include <string_view>

namespace {

using CreateFactory1Fn = HRESULT(WINAPI*)(REFIID, void**);

// Text from the system, with anything that is no valid UTF-16 replaced, and blanks
// around it trimmed.
std::string probe_text(std::wstring_view wide) {
    // Callers pass whole fixed-size buffers, so the text ends at the first zero and the rest is
    // dropped.
    if (const size_t nul = wide.find(L'\0'); nul != std::wstring_view::npos) wide = wide.substr(0, nul);
    std::string out;
    if (!wide.empty()) {
        // The first call has no buffer and only returns the number of bytes needed; the second
        // fills a string of exactly that size. With an explicit input length no terminating zero
        // is counted.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                             nullptr, nullptr);
        if (size > 0) {
            out.resize(static_cast<size_t>(size));
            WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr,
                                nullptr);
        }
    }
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!out.empty() && blank(out.back())) out.pop_back();
    size_t start = 0;
    while (start < out.size() && blank(out[start])) ++start;
    return out.substr(start);
}

void probe_adapters(ProbedHardware& out) {
    HMODULE dxgi = LoadLibraryA("dxgi.dll");
    if (!dxgi) return;
    const auto create = reinterpret_cast<CreateFactory1Fn>(reinterpret_cast<void*>(GetProcAddress(dxgi, "CreateDXGIFactory1")));
    IDXGIFactory1* factory = nullptr;
    if (create && SUCCEEDED(create(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory))) && factory) {
        // Software adapters use up an index too, so the bound is 16 adapters looked at, not 16
        // reported.
        for (UINT i = 0; i < 16; ++i) {
            IDXGIAdapter1* adapter = nullptr;
            // Asking past the last adapter fails, which is the normal way out of this loop.
            if (FAILED(factory->EnumAdapters1(i, &adapter)) || !adapter) break;
            DXGI_ADAPTER_DESC1 desc{};
            if (SUCCEEDED(adapter->GetDesc1(&desc)) && !(desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE)) {
                ProbedAdapter found;
                found.name = probe_text(std::wstring_view(desc.Description, 128));
                found.vram = static_cast<uint64_t>(desc.DedicatedVideoMemory);
                found.vendor = desc.VendorId;
                out.adapters.push_back(std::move(found));
            }
            adapter->Release();
        }
        factory->Release();
    }
    // The library stays loaded: other parts of the program use it too, and unloading
    // it under them gains nothing.
}

}  // namespace

ProbedHardware hardware_probe() {
    ProbedHardware out;
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // The fallback keeps the count from ever being 0.
    out.cores = info.dwNumberOfProcessors != 0 ? info.dwNumberOfProcessors : 4;
    probe_adapters(out);
    MEMORYSTATUSEX memory{};
    // The call fails unless the structure's size is set beforehand.
    memory.dwLength = sizeof(memory);
    if (GlobalMemoryStatusEx(&memory)) out.ram = memory.ullTotalPhys;
    wchar_t name[256] = {};
    // Counted in bytes, not characters: 512 for the 256 wide characters.
    DWORD size = sizeof(name);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                     L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, name, &size) == ERROR_SUCCESS)
        out.cpu = probe_text(std::wstring_view(name, 256));
    return out;
}
