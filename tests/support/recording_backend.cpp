#include "tests/support/recording_backend.h"

#include "platform/draw_list_builder.h"

#include <algorithm>

namespace gfx {

void RecordingBackend::record_polygon(TextureHandle texture, const Vertex* vertices, int count) {
    Polygon polygon{texture, count, {}};
    for (int i = 0; i < count; ++i) polygon.vertices[i] = vertices[i];
    polygons.push_back(polygon);
    if (count == 4) {
        Quad quad{texture, {}};
        for (int i = 0; i < 4; ++i) quad.corners[i] = vertices[i];
        quads.push_back(quad);
    }
}

// Counts as a batching back-end would, from the run's own counts: a new draw call and
// bind at every texture change. With polygons recorded, the run is then read back into
// them: consecutive triangles that share their first index are one polygon (a fan),
// whose vertices run from that index to the highest its triangles name.
void RecordingBackend::record(const DrawCommand& command) {
    if (command.kind == DrawCommand::Kind::clear) {
        ++clears;
        return;
    }
    blend = command.blend;
    viewport = {command.viewport.x, command.viewport.y, command.viewport.width, command.viewport.height};
    if (command.index_count == 0) return;
    if (command.texture != last_texture_) {
        ++current.draw_calls;
        ++current.texture_binds;
        last_texture_ = command.texture;
    }
    current.quads += command.quads;
    current.triangles += command.index_count / 3;
    if (!record_quads_) return;
    for (int t = 0; t < command.index_count;) {
        const BatchIndex first = command.indices[t];
        BatchIndex highest = first;
        for (; t < command.index_count && command.indices[t] == first; t += 3)
            highest = std::max({highest, command.indices[t + 1], command.indices[t + 2]});
        record_polygon(command.texture, command.vertices + first, static_cast<int>(highest - first + 1));
    }
}

// The back-end of one opening: textures and commands go to the record.
class RecordingTarget : public Backend {
public:
    RecordingTarget(std::shared_ptr<RecordingBackend> record, const DisplayMode& mode) : record_(std::move(record)) {
        record_->mode_ = mode;
        record_->open = true;
        record_->last_texture_ = 0;
        capabilities_.name = "recording";
        capabilities_.frames = record_->frame_kind();
        capabilities_.blend_modes = all_blend_modes;
    }
    ~RecordingTarget() override {
        for (auto& texture : record_->textures) texture.destroyed = true;
        record_->open = false;
    }

    const Capabilities& capabilities() const override { return capabilities_; }
    TextureHandle create_texture(const std::uint8_t* rgba, int width, int height, bool filtered,
                                 Error* error) override {
        succeed(error);
        auto& textures = record_->textures;
        const auto handle = static_cast<TextureHandle>(textures.size() + 1);  // texture() undoes the + 1
        textures.push_back({handle, width, height, filtered,
                            std::vector<std::uint8_t>(rgba, rgba + static_cast<std::size_t>(width) *
                                                                       static_cast<std::size_t>(height) * 4)});
        return handle;
    }
    void destroy_texture(TextureHandle texture) override {
        if (texture >= 1 && texture <= record_->textures.size()) record_->textures[texture - 1].destroyed = true;
    }
    void submit(const DrawList& list) override {
        for (const DrawCommand& command : list.commands) record_->record(command);
    }
    void flush() override {}
    void present(bool vsync) override {
        ++record_->presents;
        record_->last_vsync = vsync;
        record_->last = record_->current;
        record_->current = {};
        record_->last_texture_ = 0;
    }
    std::vector<std::uint8_t> read_pixels(int, int, int, int) override { return {}; }
    int width() const override { return record_->mode_.width; }
    int height() const override { return record_->mode_.height; }
    bool is_full_screen() const override { return record_->mode_.depth != 0; }
    FrameStats current_stats() const override { return record_->current; }
    FrameStats last_frame_stats() const override { return record_->last; }

private:
    std::shared_ptr<RecordingBackend> record_;
    Capabilities capabilities_;
};

// One that records polygons gets each as it is drawn, so that a test sees it at once.
class PolygonRecordingTarget final : public RecordingTarget, public detail::PolygonByPolygon {
public:
    using RecordingTarget::RecordingTarget;
};

BackendOpener recording_opener(std::shared_ptr<RecordingBackend> record) {
    return [record = std::move(record)](const DisplayMode& mode, Error* error) -> std::unique_ptr<Backend> {
        succeed(error);
        if (record->records_quads()) return std::make_unique<PolygonRecordingTarget>(record, mode);
        return std::make_unique<RecordingTarget>(record, mode);
    };
}

}  // namespace gfx
