// Batching and drawing: primitives gathered into one draw per run of equal state, as
// triangles (quads and polygons split as Mesa splits them), smooth points (one vertex
// each) and smooth wide lines (four corners a segment, the quad built by the vertex
// shader), then drawn from WebGL buffers with the state of the batch.
#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "web/gl/gl_state.h"
#include "web/gl/webgl.h"

namespace fixedgl {

namespace {

// Collects vertices on the CPU and sends them to WebGL in as few draw calls as the state allows.
// emitPrimitive turns one primitive into floats, plus indices for triangles, after beginBatch has
// either kept the open batch or flushed it and copied the current state. flushBatch draws what is
// pending through drawBatch and empties the batch whether or not it was drawn. One batch is open
// at a time, held in the variables below, and createBatchBuffers has to run before the first draw.
enum class Kind { none, triangles, points, lines };

// Triangle vertex: eye position, eye normal, colour, texture coordinate.
constexpr int triFloats = 12;
// Point: eye position, colour. Segment corner: both ends' eye position and colour, then
// the corner.
constexpr int pointFloats = 7;
constexpr int segmentFloats = 16;

Kind batchKind = Kind::none;
DrawState batchState;
// The batch's vertex data, grown without being cleared first (a frame may hold millions
// of floats).
struct FloatBuffer {
    std::vector<GLfloat> storage;
    size_t used = 0;

    // The pointer is good only until the next append, which may move the storage. Size at least
    // doubles when space runs out: with 24 floats stored and 24 used, appending 12 resizes to 48.
    // Floats past used are leftovers, so uploads go by size().
    GLfloat* append(size_t n) {
        if (used + n > storage.size()) storage.resize(std::max(2 * storage.size(), used + n));
        GLfloat* at = storage.data() + used;
        used += n;
        return at;
    }
    const GLfloat* data() const { return storage.data(); }
    size_t size() const { return used; }
    bool empty() const { return used == 0; }
    void clear() { used = 0; }
};
FloatBuffer batchData;
std::vector<GLuint> batchIndices;
// Counts triangle vertices only, as the base for the next primitive's indices; point and line
// batches leave it at 0.
size_t batchVertices = 0;

GLuint triVao, pointVao, lineVao;
GLuint triBuffer, triIndexBuffer, pointBuffer, lineBuffer, lineIndexBuffer;
size_t lineIndexCapacity = 0;  // segments the line index buffer holds

// Stride and offset are counted in floats and become bytes here: stride 12 and offset 6 give 48
// and 24. The call records the bound array buffer in the bound vertex array, so both must be bound
// first.
void attribute(GLuint index, int size, int stride, int offset) {
    emscripten_glEnableVertexAttribArray(index);
    emscripten_glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride * 4,
                                     (const void*)(long)(offset * 4));
}

void pushTriangleVertex(const Vertex& v) {
    static_assert(sizeof(Vertex) == triFloats * sizeof(GLfloat), "a Vertex is a triangle vertex");
    std::memcpy(batchData.append(triFloats), &v, sizeof v);
}

// Each of the four corners repeats both ends in full and differs only in its last two floats, so a
// segment takes 64 floats.
void pushSegment(const Vertex& a, const Vertex& b) {
    static const GLfloat corners[4][2] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}};
    for (const GLfloat* corner : corners) {
        GLfloat* to = batchData.append(segmentFloats);
        std::memcpy(to, a.eye, 3 * sizeof(GLfloat));
        std::memcpy(to + 3, a.colour, 4 * sizeof(GLfloat));
        std::memcpy(to + 7, b.eye, 3 * sizeof(GLfloat));
        std::memcpy(to + 10, b.colour, 4 * sizeof(GLfloat));
        to[14] = corner[0];
        to[15] = corner[1];
    }
}

// Two triangles per segment, corners 0 1 2 and 2 1 3: the diagonal the rasteriser's own
// split of a wide line uses.
void reserveLineIndices(size_t segments) {
    // Indices depend only on a segment's position in the batch, so a buffer filled once serves
    // every later batch that is no longer. If 100 segments fit and 120 are needed, it is rebuilt
    // for 200; segment 1 gets 4 5 6 6 5 7.
    if (segments <= lineIndexCapacity) return;
    size_t capacity = std::max(segments, 2 * lineIndexCapacity);
    std::vector<GLuint> indices(capacity * 6);
    for (size_t k = 0; k < capacity; k++) {
        GLuint b = (GLuint)(4 * k);
        GLuint quad[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
        std::copy(quad, quad + 6, &indices[6 * k]);
    }
    // The element buffer binding belongs to the bound vertex array, so lineVao must be bound by
    // the caller. This is where lineVao gets its index buffer, and later draws that return early
    // above rely on it.
    emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, lineIndexBuffer);
    emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, (long)(indices.size() * 4), indices.data(),
                            GL_STATIC_DRAW);
    lineIndexCapacity = capacity;
}

void drawBatch() {
    const DrawState& s = batchState;
    applyFixedState(s);
    if (batchKind == Kind::triangles) {
        useTriangleProgram(s);
        emscripten_glBindVertexArray(triVao);
        // Binding a vertex array does not restore GL_ARRAY_BUFFER, so the upload needs its own
        // bind. The attribute pointers stay valid because the buffer object is the same and only
        // its contents are replaced.
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, triBuffer);
        emscripten_glBufferData(GL_ARRAY_BUFFER, (long)(batchData.size() * 4), batchData.data(),
                                GL_STREAM_DRAW);
        emscripten_glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, triIndexBuffer);
        emscripten_glBufferData(GL_ELEMENT_ARRAY_BUFFER, (long)(batchIndices.size() * 4),
                                batchIndices.data(), GL_STREAM_DRAW);
        emscripten_glDrawElements(GL_TRIANGLES, (GLsizei)batchIndices.size(), GL_UNSIGNED_INT,
                                  nullptr);
    } else if (batchKind == Kind::points) {
        usePointProgram(s);
        emscripten_glBindVertexArray(pointVao);
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, pointBuffer);
        emscripten_glBufferData(GL_ARRAY_BUFFER, (long)(batchData.size() * 4), batchData.data(),
                                GL_STREAM_DRAW);
        emscripten_glDrawArrays(GL_POINTS, 0, (GLsizei)(batchData.size() / pointFloats));
    } else if (batchKind == Kind::lines) {
        useLineProgram(s);
        // 640 floats make 10 segments, drawn with 60 indices.
        size_t segments = batchData.size() / (4 * segmentFloats);
        emscripten_glBindVertexArray(lineVao);
        reserveLineIndices(segments);
        emscripten_glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
        emscripten_glBufferData(GL_ARRAY_BUFFER, (long)(batchData.size() * 4), batchData.data(),
                                GL_STREAM_DRAW);
        emscripten_glDrawElements(GL_TRIANGLES, (GLsizei)(segments * 6), GL_UNSIGNED_INT,
                                  nullptr);
    }
    emscripten_glBindVertexArray(0);
}

}  // namespace

void createBatchBuffers() {
    // The new index buffer is empty, so the first line batch must fill it.
    lineIndexCapacity = 0;
    GLuint buffers[5];
    emscripten_glGenBuffers(5, buffers);
    triBuffer = buffers[0];
    triIndexBuffer = buffers[1];
    pointBuffer = buffers[2];
    lineBuffer = buffers[3];
    lineIndexBuffer = buffers[4];
    GLuint vaos[3];
    emscripten_glGenVertexArrays(3, vaos);
    triVao = vaos[0];
    pointVao = vaos[1];
    lineVao = vaos[2];

    emscripten_glBindVertexArray(triVao);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, triBuffer);
    attribute(0, 3, triFloats, 0);
    attribute(1, 3, triFloats, 3);
    attribute(2, 4, triFloats, 6);
    attribute(3, 2, triFloats, 10);

    emscripten_glBindVertexArray(pointVao);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, pointBuffer);
    attribute(0, 3, pointFloats, 0);
    attribute(1, 4, pointFloats, 3);

    emscripten_glBindVertexArray(lineVao);
    emscripten_glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    // The corner, stored last, is attribute 0; the two ends follow as position and colour at
    // offsets 0, 3, 7 and 10.
    attribute(0, 2, segmentFloats, 14);
    attribute(1, 3, segmentFloats, 0);
    attribute(2, 4, segmentFloats, 3);
    attribute(3, 3, segmentFloats, 7);
    attribute(4, 4, segmentFloats, 10);
    emscripten_glBindVertexArray(0);
}

void flushBatch() {
    // A batch can be open yet empty: GL_QUADS with three vertices begins one and adds nothing.
    if (batchKind != Kind::none && !batchData.empty() && !discarding) drawBatch();
    batchKind = Kind::none;
    batchData.clear();
    batchIndices.clear();
    batchVertices = 0;
}

namespace {

// The state a new primitive of this kind is drawn with; a batch of another kind or
// another state is drawn first.
void beginBatch(Kind kind) {
    // The projection and lights are kept outside DrawState; copying their version numbers in lets
    // the comparison below notice a change to them.
    state.projectionVersion = projectionVersion;
    state.lightVersion = lightVersion;
    if (batchKind == kind && std::memcmp(&batchState, &state, sizeof state) == 0) return;
    flushBatch();
    batchKind = kind;
    batchState = state;
}

}  // namespace

// A state change: what is batched was drawn with the state before it.
void stateChanging() {
    // Must run before the change is made: batchState is a copy, but drawing reads the projection,
    // lights and textures as they are at that moment.
    if (batchKind != Kind::none) flushBatch();
}

void emitPrimitive(GLenum mode, const std::vector<Vertex>& v) {
    size_t n = v.size();
    switch (mode) {
        case GL_POINTS:
            // Returning before beginBatch means a primitive with too few vertices does not break
            // up the open batch.
            if (n == 0) return;
            beginBatch(Kind::points);
            for (const Vertex& p : v) {
                GLfloat* to = batchData.append(pointFloats);
                std::memcpy(to, p.eye, 3 * sizeof(GLfloat));
                std::memcpy(to + 3, p.colour, 4 * sizeof(GLfloat));
            }
            return;
        case GL_LINES:
            if (n < 2) return;
            beginBatch(Kind::lines);
            // An odd last vertex is dropped: five vertices give two segments.
            for (size_t k = 0; k + 1 < n; k += 2) pushSegment(v[k], v[k + 1]);
            return;
        case GL_LINE_STRIP:
        case GL_LINE_LOOP:
            if (n < 2) return;
            beginBatch(Kind::lines);
            for (size_t k = 0; k + 1 < n; k++) pushSegment(v[k], v[k + 1]);
            // The closing segment makes n segments from n vertices, where a strip gives n - 1.
            if (mode == GL_LINE_LOOP) pushSegment(v[n - 1], v[0]);
            return;
        case GL_TRIANGLES:
        case GL_QUADS:
        case GL_POLYGON: {
            size_t corners = mode == GL_TRIANGLES ? 3 : mode == GL_QUADS ? 4 : n;
            if (n < 3 || corners < 3) return;
            beginBatch(Kind::triangles);
            // Read after beginBatch, since a flush there resets batchVertices to 0.
            GLuint first = (GLuint)batchVertices;
            // Leaves out an incomplete last primitive: ten GL_QUADS vertices use eight. A polygon
            // is one primitive of n corners, so it keeps them all.
            size_t used = n - n % corners;
            for (size_t k = 0; k < used; k++) pushTriangleVertex(v[k]);
            batchVertices += used;
            for (size_t k = 0; k < used; k += corners) {
                GLuint b = first + (GLuint)k;
                if (corners == 3) {
                    batchIndices.insert(batchIndices.end(), {b, b + 1, b + 2});
                } else if (corners == 4) {
                    // Split along the diagonal from corner 1 to corner 3. A four-cornered polygon
                    // also comes here instead of the fan below.
                    batchIndices.insert(batchIndices.end(), {b, b + 1, b + 3, b + 1, b + 2, b + 3});
                } else {
                    // A fan around the first corner: five corners give 0 1 2, 0 2 3 and 0 3 4,
                    // counted from b.
                    for (GLuint j = 1; j + 1 < (GLuint)corners; j++) {
                        batchIndices.insert(batchIndices.end(), {b, b + j, b + j + 1});
                    }
                }
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace fixedgl
