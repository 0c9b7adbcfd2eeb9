#pragma once

#include "platform/Clock.h"
#include "qdCommon/Fields.h"

/// \file
/// What an operation saw and gave when it was last evaluated. Hosts read these records whole, and write them to force
/// inputs and hold outputs.

namespace qd::operations {

enum class Force : u8 {
    Input1 = 0x01, ///< also the only input, the values of an Array and input 0 of a Select
    Input2 = 0x02,
    Output = 0x04,
    Trigger = 0x08,
    Selector = 0x10,
};

template <class Value>
struct BinaryStateOf {
    LocalSeconds time; ///< a Period operation keeps the float of its trigger here
    Value input1;
    Value input2;
    Value output;
    Value result;
    Flags<Force> forced;
};
using BinaryState = BinaryStateOf<float>;
using BitState = BinaryStateOf<u32>;

struct CompareState {
    LocalSeconds time;
    float input1;
    float input2;
    u8 output;
    u8 result;
    Flags<Force> forced;
};

struct ArrayState {
    LocalSeconds time;
    float output;
    float values[16]; ///< the first of the block
    float result;
    Flags<Force> forced;
};

struct SelectState {
    LocalSeconds time;
    float selector;
    float input0;
    float input1;
    float output;
    float result;
    Flags<Force> forced;
};

struct SignalState {
    LocalSeconds time;
    float input;
    float output;
    float result; ///< the working value
    Flags<Force> forced;
};

struct NoState {};

/// The bytes that a host exchanges: all but the padding at the end.
template <class State>
constexpr u32 stateSize = offsetof(State, forced) + sizeof(Flags<Force>);

static_assert(stateSize<BinaryState> == 21 && stateSize<BitState> == 21 && stateSize<CompareState> == 15 &&
              stateSize<ArrayState> == 77 && stateSize<SelectState> == 25 && stateSize<SignalState> == 17);

/// The result becomes the output, unless that is held.
template <class State>
void publish(State& state, decltype(State::result) result)
{
    state.result = result;
    if (!state.forced.has(Force::Output))
        state.output = result;
}

} // namespace qd::operations
