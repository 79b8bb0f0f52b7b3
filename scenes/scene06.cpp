// Scene 6: a diffusion-limited aggregate grown at start-up by 25000
// random walkers on a 100 x 100 x 100 lattice, revealed walker by walker in the order
// they stuck, as soft red dots that are stronger near the centre, while it turns and the
// camera swings out and back; the far side dissolves into white fog.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <type_traits>

#include "core/crandom.h"
#include "core/list.h"
#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "draw/fog.h"
#include "scenes/scenes.h"

namespace {

constexpr int gridSize = 100;  // cells per lattice edge; the centre cell is [50][50][50]
constexpr int walkerCount = 25000;

int cellIndex(int x, int y, int z) {
    return (x * gridSize + y) * gridSize + z;
}

// True away from the faces of the box (a coordinate 0 or 99).
bool isInsideBox(int x, int y, int z) {
    return x >= 1 && x <= 98 && y >= 1 && y <= 98 && z >= 1 && z <= 98;
}

// Marks the 26 cells around a newly stuck cell (those inside the grid) as stops, so a
// walker tests its whole neighbourhood with one look-up instead of 26.
void markNeighbours(unsigned char* stops, int x, int y, int z) {
    for (int dx = -1; dx <= 1; dx++)
        for (int dy = -1; dy <= 1; dy++)
            for (int dz = -1; dz <= 1; dz++) {
                int nx = x + dx, ny = y + dy, nz = z + dz;
                if ((dx == 0 && dy == 0 && dz == 0) || nx < 0 || nx >= gridSize || ny < 0 ||
                    ny >= gridSize || nz < 0 || nz >= gridSize)
                    continue;
                stops[cellIndex(nx, ny, nz)] = 1;
            }
}

// A plain record: release frees its arrays, then the list deletes the record itself.
struct Aggregate {
    int count;
    Vec3* positions;          // the cell where walker k stuck, minus (50, 50, 50)
    Vec3* previousPositions;  // its cell before the last step (the start cell if none)
    Vec3* colours;            // (w, 0, 0)
    float* weights;           // closeness w to the centre, in [0, 1]

    explicit Aggregate(int count_);
};
static_assert(std::is_trivially_destructible<Aggregate>::value, "freed by PtrList");

// Walkers start at random cells and step at random until they touch the cluster (seeded
// by the centre cell) or reach a face of the box, and stick there. The shape depends
// only on cRand(); the two frand draws per walker change nothing but the stream.
Aggregate::Aggregate(int count_)
    : count(count_),
      positions(new Vec3[count_]),
      previousPositions(new Vec3[count_]),
      colours(new Vec3[count_]),
      weights(new float[count_]) {
    // stops[i] is 1 where a walker sticks: on a face of the box (outside isInsideBox) or
    // next to a cell where a walker stuck or the centre seed. It stands in for an
    // occupancy grid whose 26 neighbours would be tested at every step, and gives the
    // same cells. Face cells are never stepped from, so the walk stays in the grid.
    unsigned char* stops = new unsigned char[gridSize * gridSize * gridSize]();
    for (int x = 0; x < gridSize; x++)
        for (int y = 0; y < gridSize; y++)
            for (int z = 0; z < gridSize; z++)
                if (!isInsideBox(x, y, z)) stops[cellIndex(x, y, z)] = 1;
    markNeighbours(stops, 50, 50, 50);
    const Vec3 centre(50.0f, 50.0f, 50.0f);
    const float farthest = centre.length();  // 50 sqrt(3), centre to corner
    // Index steps of the six moves: +x, -x, +y, -y, +z, -z.
    const int moves[6] = {gridSize * gridSize, -gridSize * gridSize, gridSize, -gridSize, 1, -1};

    for (int k = 0; k < count; k++) {
        int x = cRand() % 100;
        int y = cRand() % 100;
        int z = cRand() % 100;
        int cell = cellIndex(x, y, z);
        int previous = cell;
        while (!stops[cell]) {
            previous = cell;
            cell += moves[cRand() % 6];
        }
        x = cell / (gridSize * gridSize);
        y = cell / gridSize % gridSize;
        z = cell % gridSize;
        int px = previous / (gridSize * gridSize);
        int py = previous / gridSize % gridSize;
        int pz = previous % gridSize;

        markNeighbours(stops, x, y, z);
        Vec3 jitter = randomOnSphere(0.0f);  // always zero; kept for its two draws
        positions[k] = Vec3((float)x, (float)y, (float)z) - centre + jitter;
        previousPositions[k] = Vec3((float)px, (float)py, (float)pz) - centre;

        float closeness = (farthest - previousPositions[k].length()) / farthest;
        // Squared in double on purpose, as written for the library's pow; the product of
        // two floats is exact in double, so it rounds to the float square.
        float w = (float)((double)closeness * (double)closeness);
        weights[k] = w;
        colours[k] = lerp(Vec3(0.0f, 0.0f, 0.0f), Vec3(1.0f, 0.0f, 0.0f), w);
    }
    delete[] stops;
}

PtrList* aggregates = nullptr;  // holds the one Aggregate

void drawAggregate(const Aggregate& a, float p, float alpha) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glPointSize(5.0f);
    int n = (int)((float)a.count * p);
    glBegin(GL_POINTS);
    for (int k = 0; k < n; k++) {
        const Vec3& c = a.colours[k];
        glColor4f(c.x, c.y, c.z, alpha * a.weights[k]);
        glVertex3f(a.positions[k].x, a.positions[k].y, a.positions[k].z);
        glVertex3f(a.previousPositions[k].x, a.previousPositions[k].y, a.previousPositions[k].z);
    }
    glEnd();
}

}  // namespace

void scene6Init() {
    aggregates = new PtrList;
    cSrand(6501);
    setRandomSeed(16981);  // 0x4255
    aggregates->add(new Aggregate(walkerCount));
}

void scene6Render(float p) {
    float fade = sineEnvelope(p, 0.0f, 1.0f, 6.0f);

    // The eye stays 40 above the centre and swings between 80 and 120 in front of it.
    float swing = fsin((p + p) * PI_F);
    glLoadIdentity();
    gluLookAt(0.0, 40.0, -20.0f * swing - 100.0f, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(130.0f * p, 0.0f, 1.0f, 0.2f);

    useInk();
    glDisable(GL_DEPTH_TEST);

    aggregates->rewind();
    const Aggregate& aggregate = *(const Aggregate*)aggregates->current();

    enableWhiteFog(90.0f, 100.0f);

    drawAggregate(aggregate, p, fade);

    glDisable(GL_FOG);
}

void scene6Release() {
    if (aggregates == nullptr) return;
    aggregates->rewind();
    Aggregate* a = (Aggregate*)aggregates->current();
    delete[] a->positions;
    delete[] a->previousPositions;
    delete[] a->colours;
    delete[] a->weights;
    aggregates->deleteAll();
    delete aggregates;
    aggregates = nullptr;
}
