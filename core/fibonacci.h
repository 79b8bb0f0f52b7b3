// fibonacciTable: the Fibonacci numbers 1, 1, 2, 3, 5, ... in 100 ints, fixed at compile
// time. Entries past 45 overflow 32 bits (the sums wrap) and are never read.
#pragma once

struct FibonacciNumbers {
    int values[100];
    constexpr int operator[](int i) const { return values[i]; }
};

constexpr FibonacciNumbers makeFibonacciNumbers() {
    FibonacciNumbers f{};
    f.values[0] = f.values[1] = 1;
    for (int i = 2; i < 100; i++) f.values[i] = (int)((unsigned)f.values[i - 1] + (unsigned)f.values[i - 2]);
    return f;
}

inline constexpr FibonacciNumbers fibonacciTable = makeFibonacciNumbers();
