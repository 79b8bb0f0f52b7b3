/*
 * Links items into a doubly linked list and frees each through the destroy function kept in its
 * node. Additions go to the tail, and removals move the cursor off the node they free.
 * removeCurrent leaves a cursor at the tail to removeLast, which deleteAll also repeats.
 */
#include "core/list.h"

#include <new>

void PtrList::releasePlain(void* item) {
    ::operator delete(item);
}

void PtrList::freeNode(PtrListNode* node) {
    node->destroy(node->item);
    delete node;
}

void PtrList::addNode(void* item, void (*destroy)(void*)) {
    PtrListNode* node = new PtrListNode;
    node->item = item;
    node->destroy = destroy;
    node->prev = tail;
    if (tail == nullptr) {
        head = node;
    } else {
        tail->next = node;
    }
    tail = node;
    itemCount++;
}

bool PtrList::rewind() {
    cursor = head;
    return head != nullptr;
}

bool PtrList::next() {
    // Also true for an empty list, where both are null. Staying on the tail makes a seek past the
    // end stop at the last item.
    if (cursor == tail) return false;
    cursor = cursor->next;
    return true;
}

void PtrList::seek(int i) {
    rewind();
    for (int k = 0; k < i; k++) next();
}

bool PtrList::removeLast() {
    if (tail == nullptr) return false;
    itemCount--;
    PtrListNode* last = tail;
    PtrListNode* before = last->prev;
    if (before == nullptr) {
        freeNode(last);
        head = tail = cursor = nullptr;
        return true;
    }
    // Done before the node is freed, or the cursor would dangle.
    if (cursor == last) cursor = before;
    freeNode(last);
    tail = before;
    tail->next = nullptr;
    return true;
}

// With two or more items, the cursor must already stand on a node.
bool PtrList::removeCurrent() {
    if (head == nullptr) return false;
    if (head == tail) {
        freeNode(head);
        itemCount--;
        head = tail = cursor = nullptr;
        return true;
    }
    if (cursor == tail) {
        removeLast();
        return false;
    }
    if (cursor == head) {
        PtrListNode* newer = head->next;
        newer->prev = nullptr;
        itemCount--;
        freeNode(head);
        head = cursor = newer;
        return true;
    }
    PtrListNode* node = cursor;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    itemCount--;
    cursor = node->next;
    freeNode(node);
    return true;
}

void PtrList::deleteAll() {
    // n is a copy because removeLast lowers itemCount; the newest items go first.
    for (int n = itemCount; n > 0; n--) removeLast();
}
