// The blackjack table without its page: hand totals, the dealer's play, doubling, payouts, the
// daily tasks and the table's state from one bet to the next. The game page (game.js) draws what
// this module decides, and the operator's live page runs its tables on it; node loads it for the
// tests. Plain browser JavaScript without a module system; only taskItems touches a document.
//
// A card is {id, rank, hidden}: rank 1 is the ace, 11 to 13 the faces; a hidden card lies face
// down. `rules` is game/data/rules.json.
var BlackjackRules = (function () {
  'use strict';

  // ---- hands ---------------------------------------------------------------------------------

  // The hand's best total and whether an ace counts 11 in it. A face-down card counts only with
  // `countHidden`: what the table shows leaves it out, the settlement does not.
  function handValue(cards, countHidden) {
    var total = 0, aces = 0;
    cards.forEach(function (card) {
      if (card.hidden && !countHidden) return;
      total += Math.min(card.rank, 10);
      if (card.rank === 1) aces++;
    });
    var soft = aces > 0 && total + 10 <= 21;
    return { total: soft ? total + 10 : total, soft: soft };
  }

  // A natural: 21 with the first two cards.
  function isBlackjack(cards) { return cards.length === 2 && handValue(cards, true).total === 21; }

  // The player's total as the table shows it: both readings of a soft hand below 21 ("7/17").
  function playerLabel(cards) {
    if (!cards.length) return '';
    var value = handValue(cards, true);
    return value.soft && value.total < 21 ? (value.total - 10) + '/' + value.total : String(value.total);
  }

  // The dealer's total as the table shows it: the face-up cards, and "+?" only while a card still
  // lies face down.
  function dealerLabel(cards) {
    if (!cards.length) return '';
    var hidden = cards.some(function (card) { return card.hidden; });
    return handValue(cards, false).total + (hidden ? '+?' : '');
  }

  // The house draws below 17, and on a soft 17 only when the rules say so.
  function dealerDraws(cards, rules) {
    var value = handValue(cards, true);
    return value.total < 17 || (value.total === 17 && value.soft && !!rules.dealerHitsSoft17);
  }

  // ---- settling ------------------------------------------------------------------------------

  var OUTCOME_TITLES = {
    'blackjack': '黑杰克！',
    'bust': '爆牌了',
    'dealer-blackjack': '庄家黑杰克',
    'dealer-bust': '庄家爆牌，你赢了',
    'win': '你赢了',
    'push': '平局',
    'lose': '庄家赢了'
  };

  // The end of a hand: `stake` is everything on it (twice the bet after doubling). `paid` is what
  // goes back to the purse, stake included; `change` is the player's gain (negative: loss).
  function settle(player, dealer, stake, rules) {
    var p = handValue(player, true).total, d = handValue(dealer, true).total;
    var playerNatural = isBlackjack(player), dealerNatural = isBlackjack(dealer);
    var outcome, paid = 0;
    if (playerNatural && dealerNatural) {
      outcome = 'push';
      paid = stake;
    } else if (playerNatural) {
      outcome = 'blackjack';
      paid = stake + Math.floor(stake * rules.blackjackPays);
    } else if (p > 21) {
      outcome = 'bust';
    } else if (dealerNatural) {
      outcome = 'dealer-blackjack';
    } else if (d > 21) {
      outcome = 'dealer-bust';
      paid = stake * 2;
    } else if (p > d) {
      outcome = 'win';
      paid = stake * 2;
    } else if (p === d) {
      outcome = 'push';
      paid = stake;
    } else {
      outcome = 'lose';
    }
    return { outcome: outcome, title: OUTCOME_TITLES[outcome], paid: paid, change: paid - stake,
             playerTotal: p, dealerTotal: d };
  }

  // ---- the day's tasks -----------------------------------------------------------------------

  // Each task counts the settled hands that meet it; the counts start again every day.
  var TASKS = [
    { id: 'wins', title: '赢下 3 局二十一点', goal: 3,
      counts: function (hand) { return hand.result.change > 0; } },
    { id: 'blackjacks', title: '拿到一次黑杰克', goal: 1,
      counts: function (hand) { return isBlackjack(hand.player); } },
    { id: 'doubleWins', title: '加倍后获胜', goal: 1,
      counts: function (hand) { return hand.doubled && hand.result.change > 0; } }
  ];

  function pad(n) { return (n < 10 ? '0' : '') + n; }

  // The local day of `date`, "2024-05-01".
  function dayOf(date) { return date.getFullYear() + '-' + pad(date.getMonth() + 1) + '-' + pad(date.getDate()); }

  // The counts of `day`: those of `tasks` when they are of that day, else none.
  function countsOn(tasks, day) {
    var counts = { day: day };
    TASKS.forEach(function (task) {
      var count = tasks && tasks.day === day ? tasks[task.id] : 0;
      counts[task.id] = typeof count === 'number' && count >= 0 && Math.floor(count) === count ? count : 0;
    });
    return counts;
  }

  // The counts after the settled `hand` ({player, dealer, doubled, result}) played on `day`.
  function countHand(tasks, hand, day) {
    var counts = countsOn(tasks, day);
    TASKS.forEach(function (task) { if (task.counts(hand)) counts[task.id]++; });
    return counts;
  }

  // Each task's title, goal, count (at most the goal) and whether it is done, on `day`.
  function taskProgress(tasks, day) {
    var counts = countsOn(tasks, day);
    return TASKS.map(function (task) {
      var count = Math.min(counts[task.id], task.goal);
      return { id: task.id, title: task.title, goal: task.goal, count: count, done: count >= task.goal };
    });
  }

  // The tasks as list items for `doc`, the same on every page that shows them: the title, a bar
  // (span.meter > i) filled to the count, and the count or "完成". Items of tasks in `highlighted`
  // (ids) are marked "new".
  function taskItems(doc, progress, highlighted) {
    return progress.map(function (task) {
      var item = doc.createElement('li');
      item.className = (task.done ? 'done' : '') + ((highlighted || []).indexOf(task.id) >= 0 ? ' new' : '');
      var title = doc.createElement('span');
      title.textContent = task.title;
      var bar = doc.createElement('span');
      bar.className = 'meter';
      var fill = doc.createElement('i');
      fill.style.width = Math.round(100 * task.count / task.goal) + '%';
      bar.appendChild(fill);
      var count = doc.createElement('em');
      count.textContent = task.done ? '完成' : task.count + '/' + task.goal;
      item.appendChild(title);
      item.appendChild(bar);
      item.appendChild(count);
      return item;
    });
  }

  // ---- the table -----------------------------------------------------------------------------

  // The bet laid out on a new table, so that a first hand is one click away.
  var OPENING_BET = 100;

  // One player against the house. Every action decides its whole outcome at once, so the state
  // (snapshot()) is whole between any two calls and a page that stores it after each action
  // continues after a reload exactly where the player was; the events an action returns are for
  // the page to show in order:
  //   {type: 'shuffle'}
  //   {type: 'card', to: 'player' | 'dealer', card}   a copy as dealt (card.hidden: face down)
  //   {type: 'reveal', index, card}                    the dealer's card at `index` turned up
  //   {type: 'settle', result, tasks, balance}         the hand is over; result as settle() gives,
  //                                                    balance with the winnings paid
  //   {type: 'loan', amount, balance}                  the house lends to an empty purse
  //
  // `deck` is deck.json's card list; `options`: random (a function like Math.random), now (a
  // function giving the Date; the tasks' day follows it).
  function Table(rules, deck, options) {
    options = options || {};
    this.rules = rules;
    this.random = options.random || Math.random;
    this.now = options.now || function () { return new Date(); };
    this.byId = {};
    var byId = this.byId;
    deck.forEach(function (card) { byId[card.id] = { id: card.id, rank: card.rank }; });
    this.deck = deck.map(function (card) { return card.id; });

    this.balance = rules.startingChips;
    this.bet = Math.min(OPENING_BET, rules.startingChips, rules.maxBet);
    this.lastBet = this.bet;
    this.round = 0;              // hands dealt
    this.phase = 'betting';      // 'betting' or 'player' (the player's turn)
    this.player = [];            // the hand in play, or the last one settled
    this.dealer = [];
    this.stake = 0;              // on the hand in play
    this.doubled = false;
    this.result = null;          // the last settled hand's settle() result
    this.tasks = countsOn(null, dayOf(this.now()));
    this.shoe = [];              // card ids; the next card dealt is the last
  }

  Table.prototype.card = function (id, hidden) {
    var card = this.byId[id];
    return { id: card.id, rank: card.rank, hidden: !!hidden };
  };

  Table.prototype.shuffle = function (events) {
    var shoe = [];
    for (var d = 0; d < this.rules.decks; d++) shoe = shoe.concat(this.deck);
    for (var i = shoe.length - 1; i > 0; i--) {
      var j = Math.floor(this.random() * (i + 1));
      var t = shoe[i]; shoe[i] = shoe[j]; shoe[j] = t;
    }
    this.shoe = shoe;
    events.push({ type: 'shuffle' });
  };

  Table.prototype.draw = function (to, hidden, events) {
    if (!this.shoe.length) this.shuffle(events);
    var card = this.card(this.shoe.pop(), hidden);
    (to === 'player' ? this.player : this.dealer).push(card);
    events.push({ type: 'card', to: to, card: { id: card.id, rank: card.rank, hidden: card.hidden } });
    return card;
  };

  // The most a bet may be now.
  Table.prototype.betLimit = function () { return Math.min(this.balance, this.rules.maxBet); };

  Table.prototype.canAdd = function (amount) { return this.phase === 'betting' && this.bet + amount <= this.betLimit(); };
  Table.prototype.canDeal = function () {
    return this.phase === 'betting' && this.bet >= this.rules.minBet && this.bet <= this.betLimit();
  };
  Table.prototype.canDouble = function () {
    return this.phase === 'player' && this.player.length === 2 && this.balance >= this.stake;
  };

  Table.prototype.addChip = function (amount) {
    if (!this.canAdd(amount)) return false;
    this.bet += amount;
    return true;
  };

  Table.prototype.clearBet = function () {
    if (this.phase !== 'betting') return false;
    this.bet = 0;
    return true;
  };

  Table.prototype.deal = function () {
    if (!this.canDeal()) return null;
    var events = [];
    if (this.shoe.length < Math.max(this.rules.reshuffleBelow, 4)) this.shuffle(events);
    this.round++;
    this.balance -= this.bet;
    this.stake = this.lastBet = this.bet;
    this.doubled = false;
    this.result = null;
    this.player = [];
    this.dealer = [];
    this.phase = 'player';
    this.draw('player', false, events);
    this.draw('dealer', false, events);
    this.draw('player', false, events);
    this.draw('dealer', true, events);
    // A natural on either side ends the hand at once.
    if (isBlackjack(this.player) || isBlackjack(this.dealer)) this.finish(events);
    return events;
  };

  Table.prototype.hit = function () {
    if (this.phase !== 'player') return null;
    var events = [];
    this.draw('player', false, events);
    var total = handValue(this.player, true).total;
    if (total > 21) this.finish(events);
    else if (total === 21) this.dealerPlays(events);
    return events;
  };

  Table.prototype.stand = function () {
    if (this.phase !== 'player') return null;
    var events = [];
    this.dealerPlays(events);
    return events;
  };

  // Doubling: the bet once more, exactly one card, then the house plays.
  Table.prototype.double = function () {
    if (!this.canDouble()) return null;
    var events = [];
    this.balance -= this.stake;
    this.stake *= 2;
    this.doubled = true;
    this.draw('player', false, events);
    if (handValue(this.player, true).total > 21) this.finish(events);
    else this.dealerPlays(events);
    return events;
  };

  Table.prototype.dealerPlays = function (events) {
    this.revealHole(events);
    while (dealerDraws(this.dealer, this.rules)) this.draw('dealer', false, events);
    this.finish(events);
  };

  Table.prototype.revealHole = function (events) {
    this.dealer.forEach(function (card, index) {
      if (!card.hidden) return;
      card.hidden = false;
      events.push({ type: 'reveal', index: index, card: { id: card.id, rank: card.rank, hidden: false } });
    });
  };

  Table.prototype.finish = function (events) {
    this.revealHole(events);
    var result = settle(this.player, this.dealer, this.stake, this.rules);
    this.result = result;
    this.balance += result.paid;
    this.tasks = countHand(this.tasks, { player: this.player, dealer: this.dealer, doubled: this.doubled,
                                         result: result }, dayOf(this.now()));
    this.phase = 'betting';
    events.push({ type: 'settle', result: result, tasks: this.tasks, balance: this.balance });
    if (this.balance < this.rules.minBet) {
      this.balance += this.rules.loan;
      events.push({ type: 'loan', amount: this.rules.loan, balance: this.balance });
    }
    // The next hand starts with the same bet, as far as the purse allows.
    this.bet = Math.min(this.lastBet, this.betLimit());
    if (this.bet < this.rules.minBet) this.bet = 0;
  };

  // The day's tasks as taskProgress gives them.
  Table.prototype.taskProgress = function () { return taskProgress(this.tasks, dayOf(this.now())); };

  // Everything a reload needs, as plain data (JSON).
  Table.prototype.snapshot = function () {
    function ids(cards) { return cards.map(function (card) { return card.hidden ? [card.id, 1] : [card.id]; }); }
    return { version: 1, balance: this.balance, bet: this.bet, lastBet: this.lastBet, round: this.round,
             phase: this.phase, player: ids(this.player), dealer: ids(this.dealer), stake: this.stake,
             doubled: this.doubled, result: this.result, tasks: this.tasks, shoe: this.shoe.slice() };
  };

  // A table continued from `saved` (snapshot()), or null when `saved` is not a whole state of
  // this deck: stored data is outside input and a table half read would pay wrongly.
  Table.restore = function (rules, deck, saved, options) {
    var table = new Table(rules, deck, options);
    function count(value) { return typeof value === 'number' && value >= 0 && Math.floor(value) === value; }
    function cards(list) {
      if (!Array.isArray(list)) return null;
      var out = [];
      for (var i = 0; i < list.length; i++) {
        var entry = list[i];
        if (!Array.isArray(entry) || !Object.prototype.hasOwnProperty.call(table.byId, entry[0])) return null;
        out.push(table.card(entry[0], entry[1] === 1));
      }
      return out;
    }
    if (!saved || saved.version !== 1 || !count(saved.balance) || !count(saved.bet) || !count(saved.lastBet) ||
        !count(saved.round) || !count(saved.stake) || (saved.phase !== 'betting' && saved.phase !== 'player') ||
        !Array.isArray(saved.shoe)) {
      return null;
    }
    var player = cards(saved.player), dealer = cards(saved.dealer);
    var shoe = saved.shoe.filter(function (id) { return Object.prototype.hasOwnProperty.call(table.byId, id); });
    if (!player || !dealer || shoe.length !== saved.shoe.length) return null;
    // A hand in play: the player's turn with the hole card down. Between hands every card is up.
    var holeDown = dealer.length === 2 && dealer[1].hidden && !dealer[0].hidden;
    if (saved.phase === 'player' ? player.length < 2 || !holeDown || saved.stake < rules.minBet ||
                                   handValue(player, true).total >= 21
                                 : dealer.concat(player).some(function (card) { return card.hidden; })) {
      return null;
    }
    table.balance = saved.balance;
    table.bet = saved.bet;
    table.lastBet = saved.lastBet;
    table.round = saved.round;
    table.phase = saved.phase;
    table.player = player;
    table.dealer = dealer;
    table.stake = saved.stake;
    table.doubled = saved.doubled === true;
    // The last hand's result follows from its cards.
    table.result = saved.phase === 'betting' && saved.result && player.length >= 2 && dealer.length >= 2
        ? settle(player, dealer, saved.stake, rules) : null;
    var day = saved.tasks && /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/.test(saved.tasks.day) ? saved.tasks.day : dayOf(table.now());
    table.tasks = countsOn(saved.tasks, day);
    table.shoe = shoe;
    return table;
  };

  return {
    handValue: handValue,
    isBlackjack: isBlackjack,
    playerLabel: playerLabel,
    dealerLabel: dealerLabel,
    dealerDraws: dealerDraws,
    settle: settle,
    TASKS: TASKS,
    dayOf: dayOf,
    countHand: countHand,
    taskProgress: taskProgress,
    taskItems: taskItems,
    Table: Table
  };
})();

if (typeof module !== 'undefined') module.exports = BlackjackRules;
