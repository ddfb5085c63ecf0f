#pragma once

// The blessing dialog's and the daily reward window's records in Lua:
// tables keyed by their field names.

struct BlessEntry;
struct BlessLogEntry;
struct BlessDialogData;
struct DailyRewardEntry;
struct DailyRewardBonus;
struct DailyRewardData;

int push_luavalue(const BlessEntry& entry);
int push_luavalue(const BlessLogEntry& entry);
int push_luavalue(const BlessDialogData& data);
int push_luavalue(const DailyRewardEntry& day);
int push_luavalue(const DailyRewardBonus& bonus);
int push_luavalue(const DailyRewardData& data);
