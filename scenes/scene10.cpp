// Scene 10: one hundred random line trees rooted at the origin. Each
// grows level by level inside its own time slot, the newest level in blue fading in,
// then withdraws twigs first, while the camera backs away and the view turns into white
// fog.
#include <GL/gl.h>
#include <GL/glu.h>

#include "core/fibonacci.h"
#include "core/list.h"
#include "core/math.h"
#include "core/random.h"
#include "core/timing.h"
#include "draw/figures.h"
#include "draw/fog.h"
#include "scenes/scenes.h"

namespace {

struct Branch {
    Vec3 base;
    Vec3 tip;
    int level;  // 0 for the trunk up to 6 for the twigs
};

struct BranchTree {
    float appearAt;    // progress at which the slot opens
    float vanishAt;    // progress at which it closes; may lie beyond 1
    PtrList* branches; // Branch records in pre-order (each followed by its subtree)
};

constexpr int treeCount = 100;
constexpr int treeLevels = 6;  // deepest level
constexpr float fogStart = 20.0f;
constexpr float fogEnd = 45.0f;

BranchTree** trees = nullptr;

// Level L has fibonacciTable[L] children per parent, so 1, 1, 2, 6, 30, 240 and 3120
// branches (3400 a tree) of length 0.8 * (maxLevel + 1 - L). Depth first: two frand
// draws per branch, each subtree drawn before the next sibling.
void growBranches(PtrList& branches, Vec3 base, int level, int maxLevel) {
    if (level > maxLevel) return;
    int n = fibonacciTable[level];
    if (n <= 0) return;
    float r = (float)(maxLevel - level + 1);
    for (int i = 0; i < n; i++) {
        Branch* branch = new Branch;
        branch->base = base;
        branch->level = level;
        Vec3 d = randomOnSphere(0.8f * r);
        branch->tip = base + d;
        branches.add(branch);
        growBranches(branches, branch->tip, level + 1, maxLevel);
    }
}

// While A rises the levels switch on one by one (a new one each time 7A passes a whole
// number), the newest in blue; complete trees are black, the trunk darkest.
void drawBranchTree(const BranchTree& tree, float p, float sceneAlpha) {
    if (p < tree.appearAt || p > tree.vanishAt) return;
    float q = linearStep(p, tree.appearAt, tree.vanishAt);
    float A = sineEnvelope(q, 0.0f, 1.0f, 3.0f) * sceneAlpha;
    float g = 7.0f * A;
    int L = (int)g;
    float frac = g - (float)L;
    float a = 0.7f * A;

    PtrList& branches = *tree.branches;
    glBegin(GL_LINES);
    branches.rewind();
    for (int i = branches.count(); i > 0; i--) {
        const Branch& b = *(const Branch*)branches.current();
        if (b.level < L) {
            glColor4f(0.0f, 0.0f, 0.0f, (float)(7 - b.level) * a / 6.0f);
            glVertex3f(b.base.x, b.base.y, b.base.z);
            glVertex3f(b.tip.x, b.tip.y, b.tip.z);
        } else if (b.level == L) {
            glColor4f(0.0f, 0.0f, 1.0f, frac * a * (float)(7 - L) / 6.0f);
            glVertex3f(b.base.x, b.base.y, b.base.z);
            glVertex3f(b.tip.x, b.tip.y, b.tip.z);
        }
        branches.next();
    }
    glEnd();
}

}  // namespace

// Runs first of all initialisers, so the forest is drawn from the generator's built-in
// seed: 6802 frand values a tree (2 per branch, then 2 for the slot), 680200 in all.
void scene10Init() {
    trees = new BranchTree*[treeCount];
    for (int k = 0; k < treeCount; k++) {
        BranchTree* tree = new BranchTree;
        tree->appearAt = 0.0f;
        tree->vanishAt = 0.0f;
        tree->branches = new PtrList;
        growBranches(*tree->branches, Vec3(0.0f, 0.0f, 0.0f), 0, treeLevels);
        tree->appearAt = frand();
        tree->vanishAt = tree->appearAt + 0.1f + 0.1f * frand();
        trees[k] = tree;
    }
}

void scene10Render(float p) {
    float sceneAlpha = sineEnvelope(p, 0.0f, 1.0f, 6.0f);
    glLoadIdentity();
    // The camera backs away from distance 20 to 45.
    float eyeZ = -25.0f * p * p - 20.0f;
    gluLookAt(0.0, 0.0, (double)eyeZ, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
    glRotatef(150.0f * p, 0.5f, 0.9f, 0.4f);

    useInk();
    glEnable(GL_DEPTH_TEST);

    enableWhiteFog(fogStart, fogEnd);

    glLineWidth(3.0f);
    for (int k = 0; k < treeCount; k++) drawBranchTree(*trees[k], p, sceneAlpha);
    glDisable(GL_FOG);
}

void scene10Release() {
    for (int k = 0; k < treeCount; k++) {
        trees[k]->branches->deleteAll();
        delete trees[k]->branches;
        delete trees[k];
    }
    delete[] trees;
    trees = nullptr;
}
