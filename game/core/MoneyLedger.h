#pragma once

// What went into and out of the money since the save was read: every amount given to the money
// (after the multiplier) counted as it was asked for, before the sum is bounded to the saved
// range. Not saved; a checker compares it with the money itself, so a change that went around
// the two ways in (or was cut at the range's end) shows up as a difference.
struct MoneyLedger {
    long long opening = 0;  // the money as read from the save
    long long earned = 0;
    long long spent = 0;

    void Note(long long change) {
        if (change >= 0)
            earned += change;
        else
            spent -= change;
    }
    long long Expected() const { return opening + earned - spent; }
};
