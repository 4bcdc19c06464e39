// The two operations through which every registry access of the saver goes. Values are always
// written as REG_BINARY; on reading, the stored type is not looked at.
#pragma once

#include <windows.h>

#include <cstdint>

// Reads at most capacity bytes of a value into buffer. valueName null reads the key's default
// value. Gives the number of bytes read, or 0 when the key or value is missing or the value is
// larger than capacity.
uint32_t readRegistryValue(HKEY root, const char* subKey, const char* valueName, void* buffer,
                           uint32_t capacity);

// Stores size bytes as a REG_BINARY value, creating the key and its missing parents.
// valueName null writes the key's default value. A failure stores nothing and is not reported.
void writeRegistryValue(HKEY root, const char* subKey, const char* valueName, const void* data,
                        uint32_t size);
