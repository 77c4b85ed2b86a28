#pragma once

// A buy zone that can tell the price still to pay; the tutorial shows its arrow only while the
// player's money is above it.
class IBuyPlace {
public:
    virtual ~IBuyPlace() = default;
    virtual int MoneyForBuyValue() = 0;
};
