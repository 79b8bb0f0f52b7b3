// PtrList: the show's one container, a doubly linked list of owned item pointers with
// a single cursor.
//
// Ownership: items are allocated by the caller with `new T` and handed to add(); the list
// frees them in removeLast, removeCurrent and deleteAll, never in its destructor. A typed
// add(T*) remembers `delete (T*)` for its node; an item added as a bare void* is released
// with ::operator delete, which is only right for a plain record. The list frees the item
// alone: what a record points to (a ring's points, an aggregate's buffers) its owner
// frees before deleteAll.
//
// Cursor rules the scenes' loops rely on: add never moves the cursor, so rewind first;
// after removeCurrent at the head or in the middle the cursor already stands on the
// next newer item (a following next() skips it); removing the tail moves the cursor
// back to the new tail and reports false.
#pragma once

struct PtrListNode {
    PtrListNode* next = nullptr;  // towards the tail (newer)
    PtrListNode* prev = nullptr;  // towards the head (older)
    void* item = nullptr;
    void (*destroy)(void*) = nullptr;  // frees item
};

class PtrList {
public:
    PtrList() = default;
    ~PtrList() = default;  // frees nothing: call deleteAll first
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    void add(void* item) { addNode(item, releasePlain); }
    template <typename T>
    void add(T* item) {
        addNode(item, [](void* p) { delete static_cast<T*>(p); });
    }
    bool rewind();
    bool next();
    void* current() const { return cursor->item; }
    int count() const { return itemCount; }
    void seek(int i);
    bool removeLast();
    bool removeCurrent();
    void deleteAll();

private:
    void addNode(void* item, void (*destroy)(void*));
    static void releasePlain(void* item);
    static void freeNode(PtrListNode* node);

    int itemCount = 0;
    PtrListNode* head = nullptr;
    PtrListNode* cursor = nullptr;
    PtrListNode* tail = nullptr;
};
