#pragma once

// Scene tags and animation parameter names, spelled once.
class TagManager {
public:
    static constexpr const char* WALKING_BOOL_ANIM = "isWalking";
    static constexpr const char* IS_SPECIAL_BOOL_ANIM = "isSpecial";
    static constexpr const char* RUNNING_BOOL_ANIM = "isRunning";
    static constexpr const char* KAZMA_BOOL_ANIM = "kazmaAnim";
    static constexpr const char* PLAYER_TAG = "Player";
    static constexpr const char* AI_TAG = "AI";
    static constexpr const char* CUSTOMER_TAG = "Customer";
    // A machine's product: machine input refuses it.
    static constexpr const char* NON_CONVERTABLE = "nonconvertable";
    // A raw material that machines convert: car stations refuse it.
    static constexpr const char* CONVERTABLE = "convertable";
    static constexpr const char* ANIM_SPEED_FLOAT = "anim_speed";
};
