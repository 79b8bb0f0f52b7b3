// PtrList: the show's one container, a doubly linked list of owned item pointers with
// a single cursor.
//
// Ownership: items are plain records allocated by the caller with `new T` and handed to
// add(); the list frees them (with ::operator delete, so item types must be trivially
// destructible) in removeLast, removeCurrent and deleteAll, never in its destructor.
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
};

class PtrList {
public:
    PtrList() = default;
    ~PtrList() = default;  // frees nothing: call deleteAll first
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    void add(void* item);
    bool rewind();
    bool next();
    void* current() const { return cursor->item; }
    int count() const { return itemCount; }
    void seek(int i);
    bool removeLast();
    bool removeCurrent();
    void deleteAll();

private:
    static void freeNode(PtrListNode* node);

    int itemCount = 0;
    PtrListNode* head = nullptr;
    PtrListNode* cursor = nullptr;
    PtrListNode* tail = nullptr;
};
