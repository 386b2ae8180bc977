// Reads of an unchanged registry, as every log line makes one, beside the cheapest lookup a
// cache of settings could make: a hash map keyed by the value's path.
// pair: BM_log_off / BM_reference_map_lookup
// pair: BM_registry_read / BM_reference_map_lookup
// pair: BM_registry_query / BM_reference_map_lookup
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>

#include "foundation/log.h"
#include "foundation/registry.h"
#include "platform/device.h"
#include "platform/registry.h"

namespace {

const std::u16string ORVANE = u"HKEY_CURRENT_USER\\Software\\Orvane";

// A throw-away device with the settings every program has, removed when the program ends.
class BenchDevice {
public:
    BenchDevice() {
        std::random_device random;
        root_ = std::filesystem::temp_directory_path() / ("orvane-bench-" + std::to_string(random()));
        for (const char* folder : {"Temp", ".system"})
            std::filesystem::create_directories(root_ / folder);
        device_set_root(root_.string());
        registry_set_dword(ORVANE, u"Log", 0);
        registry_set_dword(ORVANE, u"SIPPreference", 1);
        registry_set_string(ORVANE + u"\\Brisavel", u"Skin", u"Default");
    }
    ~BenchDevice() {
        device_set_root("");
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

private:
    std::filesystem::path root_;
};

BenchDevice& device() {
    static BenchDevice instance;
    return instance;
}

void BM_log_off(benchmark::State& state) {
    device();
    for (auto _ : state)
        benchmark::DoNotOptimize(&log());
}
BENCHMARK(BM_log_off);

// One setting by its path, as the programs read them.
void BM_registry_read(benchmark::State& state) {
    device();
    for (auto _ : state) {
        DWORD value = 0;
        benchmark::DoNotOptimize(registry_get_dword(ORVANE, u"SIPPreference", value));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_registry_read);

// One query on a key held open.
void BM_registry_query(benchmark::State& state) {
    device();
    HKEY key = 0;
    RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Orvane", 0, KEY_READ, &key);
    for (auto _ : state) {
        DWORD value = 0;
        DWORD size = sizeof value;
        benchmark::DoNotOptimize(
            RegQueryValueExW(key, u"SIPPreference", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
        benchmark::DoNotOptimize(value);
    }
    RegCloseKey(key);
}
BENCHMARK(BM_registry_query);

void BM_reference_map_lookup(benchmark::State& state) {
    std::unordered_map<std::u16string, DWORD> settings;
    for (const char16_t* name : {u"Log", u"SIPPreference", u"Brisavel\\Skin", u"Brisavel\\Language", u"First"})
        settings[ORVANE + u"\\" + name] = 1;
    const std::u16string key = ORVANE + u"\\SIPPreference";
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.find(key));
}
BENCHMARK(BM_reference_map_lookup);

}  // namespace
