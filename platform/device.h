#pragma once
// The device: a host folder that stands for the phone's file system "\" and holds the platform's
// own state in ".system/". Device paths use '\' (or '/'), have no drive and are matched without
// regard to case.
#include <string>

// The device root: set by device_set_root, else $ORVANE_DEVICE_ROOT, else the first folder
// holding ".system" above the running executable. Without any of them, the executable's folder.
std::string device_root();
// Makes this process use host_dir as its device (tests, tools); child processes get it too. An
// empty text drops the setting.
void device_set_root(const std::string& host_dir);

// "<root>/.system", created on first use.
std::string device_system_dir();
// A folder below .system ("locks", "queues"), created on first use.
std::string device_system_subdir(const std::string& name);

// Maps a device path to a host path below the root: each existing component is matched without
// regard to case, missing ones are kept as given; "." is dropped and ".." never climbs above the
// root. An empty result means the path cannot be mapped (a drive letter, a NUL character).
std::string device_to_host_path(const std::u16string& device_path);
// The device path of a host path below the root ("\Program Files\Brisavel\Brisavel.exe"), or an
// empty text when the host path lies outside the device.
std::u16string host_to_device_path(const std::string& host_path);

// Which device program this process stands for (tests and tools that are not installed on the
// device). An empty text drops the override.
void device_set_module_path(const std::u16string& device_path);
// The program's own path in device form: the executable's device path when it lies below the
// root, else the override, else "\Program Files\Brisavel\<executable name>".
std::u16string device_module_path();
