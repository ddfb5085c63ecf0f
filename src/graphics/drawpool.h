#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/spinlock.h"
#include "core/timer.h"
#include "graphics/coordsbuffer.h"
#include "graphics/declarations.h"
#include "graphics/painter.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

class DrawPoolCapture;
class FrameBuffer;
class TextureAtlas;
using FrameBufferPtr = std::shared_ptr<FrameBuffer>;
using TextureAtlasPtr = std::shared_ptr<TextureAtlas>;

// The drawing state that travels with every recorded draw.
struct PoolState
{
    Matrix3 transformMatrix;
    float opacity{1.0f};
    CompositionMode compositionMode{CompositionMode::Normal};
    uint32_t blendEquation{Painter::BlendEquationAdd};
    Rect clipRect;
    PainterShaderProgram* shaderProgram{nullptr};
    // Run at replay right after the state is applied.
    std::function<void()> action;
    Color color{Color::white};
    // Either a shared texture, made and placed in the atlas at replay, or a
    // GL name with its coordinate matrix.
    TexturePtr texture;
    uint32_t textureId{0};
    uint16_t textureMatrixId{0};
    uint64_t hash{0};

    // Main thread: applies the state to the painter.
    void execute(class DrawPool* pool) const;
};

// Returns a recycled coordinate buffer to its pool (or deletes it once the
// pool is gone).
struct CoordsRecycler
{
    class DrawPool* pool{nullptr};
    void operator()(CoordsBuffer* buffer) const;
};
using PooledCoords = std::unique_ptr<CoordsBuffer, CoordsRecycler>;

struct DrawObject
{
    std::function<void()> action;
    PooledCoords coords;
    PoolState state;
};

// One layer of the frame, recorded as runs of same-state triangles and
// actions. A recording thread fills it (never touching GL) and hands the
// frame over under the pool's lock; the main thread takes it over and
// replays it through the painter. Pools with a frame buffer render into it
// only when their content changed or their refresh delay passed.
class alignas(64) DrawPool
{
public:
    enum DrawMethodType : uint32_t
    {
        RECT = 0,
        TRIANGLE = 1,
        BOUNDING_RECT = 3,
    };
    struct DrawMethod
    {
        DrawMethodType type{RECT};
        Rect dest;
        Rect src;
        Point a, b, c;
        uint16_t intValue{0};
    };

    static constexpr size_t DrawOrders = 5;
    static constexpr size_t MaxStates = 10;

    // Main thread: the pool of a type with its configuration.
    static std::unique_ptr<DrawPool> create(DrawPoolType type);
    ~DrawPool();
    DrawPool(const DrawPool&) = delete;
    DrawPool& operator=(const DrawPool&) = delete;

    DrawPoolType getType() const { return m_type; }

    // Recording.
    void add(const Color& color, const TexturePtr& texture, const DrawMethod& method,
             const std::shared_ptr<CoordsBuffer>& coordsBuffer = nullptr);
    void addAction(std::function<void()> action, uint64_t hash = 0);

    // Captures the textured rectangles added from here to endCapture, for a
    // caller that adds the same run again while its own inputs stay. Any
    // other change of the recording in between (a state, a binding, an
    // action, another kind of draw, breakCapture) leaves nothing captured.
    void beginCapture(DrawPoolCapture& capture);
    // False when the run was not captured whole.
    bool endCapture();
    // The draw just added depends on more than what it was given (a
    // texture still being built): the run is not captured.
    void breakCapture()
    {
        if (m_capture)
            m_captureBroken = true;
    }
    // Whether adding the capture again adds what its draws would add now,
    // given that their own colours, textures and rectangles stay.
    bool canAddCaptured(const DrawPoolCapture& capture) const;
    // Adds the captured draws as add() added them, state hashes, frame hash
    // and batches alike.
    void addCaptured(const DrawPoolCapture& capture);

    void setOpacity(float opacity, bool onlyOnce = false);
    void setClipRect(const Rect& clipRect, bool onlyOnce = false);
    void setCompositionMode(CompositionMode mode, bool onlyOnce = false);
    void setBlendEquation(uint32_t equation, bool onlyOnce = false);
    void setShaderProgram(const PainterShaderProgramPtr& program, bool onlyOnce = false,
                          const std::function<void()>& action = nullptr);
    // Clears the program and its action, the masked-colour program too.
    void resetShaderProgram();
    void resetOnlyOnceParameters();
    // The widgets' drawing reads and writes the current state directly.
    PoolState& getCurrentState() { return m_states[m_stateIndex]; }
    const PoolState& getCurrentState() const { return m_states[m_stateIndex]; }
    float getOpacity() const { return getCurrentState().opacity; }
    const Rect& getClipRect() const { return getCurrentState().clipRect; }
    PainterShaderProgram* getShaderProgram() const { return getCurrentState().shaderProgram; }
    void setDrawOrder(uint8_t order) { m_currentDrawOrder = order < DrawOrders ? order : DrawOrders - 1; }
    uint8_t getDrawOrder() const { return m_currentDrawOrder; }

    void pushTransformMatrix();
    void popTransformMatrix();
    void translate(float x, float y);
    void rotate(float angle);
    void rotateAround(float x, float y, float angle);
    void scale(float factor);
    void pushState();
    void popState();

    void bindFrameBuffer(const Size& size, const Color& color = Color::white);
    void releaseFrameBuffer(const Rect& dest, uint8_t flipMode = 0);
    // Main thread (replayed actions): the buffer bound last at that depth.
    FrameBufferPtr getTemporaryFrameBuffer(uint8_t index);

    // Main thread: makes the pool's frame buffer when missing and resizes it.
    void setFrameBufferSize(const Size& size);
    Size getFrameBufferSize() const;
    void setFPS(uint16_t fps) { m_refreshDelay = fps == 0 ? 0 : static_cast<uint16_t>(1000 / fps); }
    // Any thread: the next recording is handed over even when unchanged.
    void repaint() { m_repaintRequested.store(true, std::memory_order_release); }
    // True once after repaint(); release() takes the request.
    bool takeRepaintRequest() { return m_repaintRequested.exchange(false, std::memory_order_acq_rel); }

    // The frame cycle, on the recording thread.
    void resetState();
    void flush();
    void release();
    bool canRepaint() const;
    // Enabled, its last hand-over taken and its refresh delay passed.
    bool isReadyToRecord() const { return isEnabled() && !hasChanges() && canRepaint(); }

    // An empty buffer, recycled through the pool.
    PooledCoords getCoordsBuffer();

    // Main thread: shows nothing (no draws, no frame buffer, no draw hooks)
    // until the next recording is handed over; the recording thread frees
    // the dropped recordings at its next hand-over.
    void clearShown();

    bool isEnabled() const { return m_enabled.load(std::memory_order_acquire); }
    void setEnable(bool enable) { m_enabled.store(enable, std::memory_order_release); }
    bool hasChanges() const { return m_hasChanges.load(std::memory_order_acquire); }
    // The main thread has not taken the last recording over yet.
    bool isPending() const { return isEnabled() && hasChanges(); }

    const TextureAtlasPtr& getAtlas() const { return m_atlas; }
    void setAtlas(TextureAtlasPtr atlas) { m_atlas = std::move(atlas); }
    bool hasFrameBuffer() const { return m_frameBuffer != nullptr; }
    const FrameBufferPtr& getFrameBuffer() const { return m_frameBuffer; }
    float getScaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(float factor)
    {
        breakCapture();
        m_scaleFactor = factor;
    }
    // Draws of one state merge into one batch across the frame.
    void setAlwaysGroupDrawings(bool group) { m_alwaysGroupDrawings = group; }
    void setOnBeforeDraw(std::function<void()> f) { m_beforeDraw = std::move(f); }
    void setOnAfterDraw(std::function<void()> f) { m_afterDraw = std::move(f); }
    SpinLock& getLock() { return m_lock; }
    uint64_t getFrameHash() const { return m_hashState.frameHash; }
    uint64_t getLastFrameHash() const { return m_hashState.lastFrameHash; }
    // Folds a value into the frame's state hash; false when the pool has
    // seen it already (in this frame, or as the last value).
    bool updateHash(uint64_t value);

    // What the main thread replays; for inspection.
    const std::vector<DrawObject>& getDrawObjects() const { return m_drawObjects; }
    const std::vector<DrawObject>& getObjects(uint8_t order) const { return m_objects[order]; }

private:
    friend class DrawPoolManager;
    friend struct CoordsRecycler;

    // The hash sets and maps of a recording, kept out of this header.
    struct Lookups;
    // What a temporary frame buffer at the outermost depth is drawn with,
    // told by the recording to its replay.
    struct TemporaryPicture;
    // A picture kept in a buffer of its own while it stays unchanged, so
    // that the next replays draw it without rendering it again.
    struct KeptPicture
    {
        uint64_t hash;
        Size size;
        FrameBufferPtr buffer;
        uint64_t pixelVersions;
        uint64_t lastReplay;
    };

    // Main thread: a buffer of that size for the depth, made or taken over
    // from the one used longest ago when the depth keeps no such size.
    FrameBufferPtr takeTemporaryFrameBuffer(uint8_t index, const Size& size);
    // Recording: the hash of the picture's draws, or no picture to keep.
    void closePicture(TemporaryPicture& picture);
    // Main thread, the replayed binding and release of a temporary buffer.
    void bindTemporary(uint8_t index, const Size& size, const TemporaryPicture* picture);
    FrameBufferPtr releaseTemporary(uint8_t index, const TemporaryPicture* picture);
    // Main thread: the index of a new kept picture's entry, its buffer made
    // or taken over from the picture drawn longest ago; past the end when
    // every kept picture was drawn in this replay.
    size_t keepPicture(uint8_t index, uint64_t hash, const Size& size);
    void dropUnusedPictures();

    struct HashState
    {
        uint64_t lastFrameHash{0};
        uint64_t frameHash{0};
        uint64_t lastHash{0};
        bool useSet{false};
    };

    enum OnlyOnce : uint32_t
    {
        OnceOpacity = 1,
        OnceClipRect = 2,
        OnceShader = 4,
        OnceComposition = 8,
        OnceBlendEquation = 16,
    };

    explicit DrawPool(DrawPoolType type);

    // `src` is the method's source where the texture is drawn from;
    // `entryHash` takes the hash folded into the frame's (0 for a pool
    // without a frame buffer, which folds none).
    bool updateStateHash(const DrawMethod& method, const Rect& src, const Texture* texture, const Color& color,
                         bool hasCoordsBuffer, uint64_t& entryHash);
    // The part of a state hash the current state gives, before a draw's
    // colour and texture.
    uint64_t baseStateHash() const;
    // Folds a rectangle draw's hash into the frame's; false when it repeats
    // the last one (the draw is dropped).
    bool updateEntryHash(uint64_t entryHash);
    // Adds a draw just added to the capture open.
    void capture(uint64_t stateHash, uint64_t entryHash, const Rect& dest, const Rect& src, const Color& color,
                 const TexturePtr& texture, const Texture* page);
    // The last buffer of the current order when it holds that state hash.
    CoordsBuffer* continuedTarget(uint64_t hash);
    // The buffer a draw of that state hash goes into, in the current order.
    CoordsBuffer* targetFor(uint64_t hash, const Color& color, const TexturePtr& texture, const Texture* atlasPage);
    PoolState makeDrawState(const Color& color, const TexturePtr& texture, const Texture* atlasPage) const;
    void saveOnce(uint32_t flag);
    // Moves the list onto the end of `to`, merging a first object that
    // continues the state of the last one.
    static void moveInto(std::vector<DrawObject>& to, std::vector<DrawObject>& from);
    void clearRecording();

    // Main thread.
    void replay();
    // The ready frame becomes the one replayed; false when none was ready.
    bool takeReadyFrame();
    // The frame taken last, onto the target bound now.
    void replayObjects();
    // The frame taken last, into the pool's frame buffer.
    void renderFrameBuffer();
    void drawTakenFrame();
    void drawObject(const DrawObject& object);
    // The end of the run of draws from `first` that differ in their colours
    // and in being fills or draws of one texture alone, which draw as one:
    // first + 1 when it is no such draw.
    size_t runEnd(size_t first) const;
    void drawRun(size_t first, size_t end);

    std::atomic<bool> m_enabled{true};
    bool m_alwaysGroupDrawings{false};
    int8_t m_boundFrameBufferIndex{-1};
    uint16_t m_refreshDelay{0};
    uint16_t m_shaderRefreshDelay{0};
    uint32_t m_onlyOnceFlags{0};
    uint64_t m_frameBufferBindCount{0};
    PoolState m_saved;
    std::array<PoolState, MaxStates> m_states;
    uint8_t m_stateIndex{0};
    const DrawPoolType m_type;
    uint8_t m_currentDrawOrder{0};
    Timer m_refreshTimer;
    HashState m_hashState;
    std::vector<Matrix3> m_transformStack;
    std::vector<FrameBufferPtr> m_temporaryFrameBuffers;
    // Each depth's buffers by size, the last used first: widgets of other
    // sizes taking turns at a depth each keep their texture instead of
    // making one every frame.
    std::vector<std::vector<FrameBufferPtr>> m_temporaryFrameBuffersBySize;
    std::array<std::vector<DrawObject>, DrawOrders> m_objects;
    std::vector<DrawObject> m_orderedObjects;
    std::vector<DrawObject> m_readyObjects;
    std::vector<DrawObject> m_drawObjects;
    std::vector<CoordsBuffer*> m_freeCoordsBuffers;
    // The main thread's vertices, colours, texture coordinates and fill
    // flags of a run of draws.
    VertexArray m_runVertices;
    std::vector<float> m_runColors;
    VertexArray m_runTextureCoords;
    std::vector<float> m_runFillFlags;
    // The picture the recording draws into a temporary buffer at the
    // outermost depth, with the list and place of its first draw.
    std::shared_ptr<TemporaryPicture> m_openPicture;
    uint8_t m_pictureOrder{0};
    size_t m_pictureFirst{0};
    // Main thread: the kept pictures, the pictures of the last and of this
    // replay that could be kept, the buffer the replayed binding draws
    // into or takes the kept picture from, and the draws it skips.
    std::vector<KeptPicture> m_keptPictures;
    std::vector<uint64_t> m_lastPictures;
    std::vector<uint64_t> m_pictures;
    FrameBufferPtr m_pictureBuffer;
    bool m_pictureDrawn{false};
    size_t m_skippedDraws{0};
    uint64_t m_replayCount{0};
    // The hashes a set-hashing pool saw this frame, and the buffer of each
    // state hash a grouping pool recorded.
    std::unique_ptr<Lookups> m_lookups;
    // The run being captured, if any, and whether the last one broke.
    DrawPoolCapture* m_capture{nullptr};
    bool m_captureBroken{false};
    float m_scaleFactor{1.0f};
    float m_lastScale{1.0f};
    FrameBufferPtr m_frameBuffer;
    std::function<void()> m_beforeDraw;
    std::function<void()> m_afterDraw;
    TextureAtlasPtr m_atlas;
    // Main thread: false from clearShown() to the next recording taken over.
    bool m_showing{true};
    std::atomic<bool> m_hasChanges{false};
    std::atomic<bool> m_repaintRequested{false};
    SpinLock m_lock;
};
