// Shared by the fuzz targets that load scene files through the load manager with the default
// loaders into a section of their own. An input's first byte chooses its form: with bit 0 clear
// the rest is the whole file; with it set the rest edits a sample scene (in the byte order of
// bit 1) in steps of three bytes, a 16-bit offset and a value to xor there, where a value of 0
// cuts the file at that offset. The edits reach deep into well-formed chunks without a corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "m3dAnimationLoaders.h"
#include "m3dDefaultLoaders.h"
#include "os_control.h"
#include "scene_writer.h"
#include "tFile.h"
#include "tInventory.h"
#include "tLoadManager.h"

class FuzzSceneSection {
public:
    // Quiet reports, every animation loader installed, the sample written in both byte orders.
    void Setup(const zvtools::SceneChunk& sample) {
        hostOsControlSetReportSink([](const char*) {});
        m3d::SetAnimationLoaderMakers();
        m_Manager = new tLoadManager(8);
        m_Manager->AddRef();
        m3d::InstallDefaultLoaders(m_Manager);
        m_Inventory = new tInventory();
        m_Inventory->AddRef();
        m_Samples[0] = zvtools::WriteScene(sample, {.order = zvtools::ByteOrder::Big});
        m_Samples[1] = zvtools::WriteScene(sample, {.order = zvtools::ByteOrder::Little});
    }

    // Loads the input (size at least 1) into a new section "fuzz" and returns its table.
    tEntityTable* Load(const uint8_t* data, size_t size) {
        const std::string bytes = Input(data, size);
        auto* copy = new unsigned char[bytes.size() + 1];
        std::memcpy(copy, bytes.data(), bytes.size());
        tFile* file = new tFileMem(copy, static_cast<unsigned int>(bytes.size()), true);
        const int section = m_Inventory->AddSection("fuzz");
        m_Inventory->SelectSection(tEntity::MakeUID("fuzz"));
        m_Manager->Load(file, m_Inventory);
        return m_Inventory->GetSection(section);
    }

    void Drop() { m_Inventory->DeleteSection("fuzz"); }

    // Objects a target stores here (in "default") are found by the loaders of every input.
    tInventory* GetInventory() const { return m_Inventory; }

private:
    std::string Input(const uint8_t* data, size_t size) const {
        if (!(data[0] & 1)) return std::string(reinterpret_cast<const char*>(data + 1), size - 1);
        std::string file = m_Samples[(data[0] >> 1) & 1];
        for (size_t i = 1; i + 3 <= size && !file.empty(); i += 3) {
            const size_t at = ((size_t{data[i]} << 8) | data[i + 1]) % file.size();
            if (data[i + 2] == 0)
                file.resize(at);
            else
                file[at] = static_cast<char>(file[at] ^ data[i + 2]);
        }
        return file;
    }

    tLoadManager* m_Manager = nullptr;
    tInventory* m_Inventory = nullptr;
    std::string m_Samples[2];
};
