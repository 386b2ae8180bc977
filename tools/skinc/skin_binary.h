#pragma once
// The binary skin file from a source skin, and the source skin of a checked binary file.
#include <cstdint>
#include <string>
#include <vector>

#include "skin_source.h"

class SkinFile;

// The three tables as the file will hold them: the given entries first, then every text that an
// attribute uses and the tables lack, in the order the nodes are written.
void complete_tables(SourceSkin& skin);
// The file bytes; every picture attribute must have its stops (no whole-picture shorthand).
// SourceError for what the format cannot hold (too many names, pictures or strings).
std::vector<std::uint8_t> write_binary(const SourceSkin& skin);
// The source form of a checked file; SourceError when shared child records would expand it
// beyond a million nodes and attributes.
SourceSkin read_binary(const SkinFile& file);
