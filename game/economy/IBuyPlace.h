#pragma once

// A buy zone whose remaining price others may read (the tutorial shows its guide line only while
// the player's money exceeds it).
class IBuyPlace {
public:
    virtual ~IBuyPlace() = default;
    virtual int MoneyForBuyValue() = 0;
};
