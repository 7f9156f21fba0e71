// The demo operator's blackjack rules (tools/opsim/demo/res/game/rules.js), the module the game
// page and the live page run on: totals, the dealer's shown total, the dealer's play, payouts,
// the day's task counts, and a table that continues from its stored state.
// Run: node demo_game_test.js [SOURCE_DIR]
'use strict';

const assert = require('assert');
const path = require('path');

const source = process.argv[2] || path.join(__dirname, '..', '..');
const game = path.join(source, 'tools', 'opsim', 'demo', 'res', 'game');
const R = require(path.join(game, 'rules.js'));
const RULES = require(path.join(game, 'data', 'rules.json'));

// Four suits of thirteen, as deck.json names them.
const DECK = [];
for (const suit of 'SHDC') for (let rank = 1; rank <= 13; rank++) DECK.push({ id: suit + rank, rank });

// Cards from ranks; a rank written as a string ('10?') is face down.
function hand(...ranks) {
  return ranks.map((r) => ({ id: 'S' + parseInt(r, 10), rank: parseInt(r, 10), hidden: typeof r === 'string' }));
}

const DAY1 = new Date(2024, 4, 1, 12), DAY2 = new Date(2024, 4, 2, 9);

// A table whose shoe deals `ranks` in order (player, dealer, player, hole card, then hits and the
// dealer's draws), with plenty of cards behind them so that nothing reshuffles.
function stacked(ranks, options) {
  const table = new R.Table(RULES, DECK, Object.assign({ now: () => DAY1 }, options));
  table.shoe = Array(40).fill('C2').concat(ranks.slice().reverse().map((r) => 'H' + r));
  return table;
}

const tests = [];
function test(name, body) { tests.push([name, body]); }

test('hand totals, soft aces and naturals', () => {
  // ranks, total, soft, natural, the player's label
  const cases = [
    [[1, 13], 21, true, true, '21'],
    [[10, 1], 21, true, true, '21'],
    [[1, 6], 17, true, false, '7/17'],
    [[1, 6, 10], 17, false, false, '17'],
    [[1, 1], 12, true, false, '2/12'],
    [[1, 1, 9], 21, true, false, '21'],
    [[1, 1, 1, 1], 14, true, false, '4/14'],
    [[1, 5, 5], 21, true, false, '21'],
    [[12, 11], 20, false, false, '20'],
    [[7, 7, 7], 21, false, false, '21'],
    [[10, 6, 8], 24, false, false, '24'],
    [[9, 1, 1, 10], 21, false, false, '21'],
  ];
  for (const [ranks, total, soft, natural, label] of cases) {
    const cards = hand(...ranks);
    assert.deepStrictEqual(R.handValue(cards, true), { total, soft }, String(ranks));
    assert.strictEqual(R.isBlackjack(cards), natural, String(ranks));
    assert.strictEqual(R.playerLabel(cards), label, String(ranks));
  }
});

test("the dealer's shown total: '?' only while a card lies face down", () => {
  const cases = [
    [[], ''],
    [[9, '10'], '9+?'],
    [[1, '13'], '11+?'],
    [[9, 10], '19'],
    [[1, 6], '17'],
    [[10, 6, 9], '25'],
  ];
  for (const [ranks, label] of cases) assert.strictEqual(R.dealerLabel(hand(...ranks)), label, String(ranks));

  // The table's own dealer: hole down in the player's turn, up once the player stands.
  const table = stacked([10, 9, 8, 10]);
  table.deal();
  assert.strictEqual(R.dealerLabel(table.dealer), '9+?');
  table.stand();
  assert.strictEqual(R.dealerLabel(table.dealer), '19');
});

test('the house draws below 17 and on a soft 17 only when the rules say so', () => {
  const cases = [
    [[10, 6], false, true],
    [[10, 7], false, false],
    [[1, 6], false, false],
    [[1, 6], true, true],
    [[1, 7], true, false],
    [[1, 5, 1], false, false],
    [[5, 1, 1], true, true],
  ];
  for (const [ranks, hitsSoft17, draws] of cases) {
    assert.strictEqual(R.dealerDraws(hand(...ranks), { dealerHitsSoft17: hitsSoft17 }), draws, String(ranks));
  }
});

test('payouts', () => {
  // player, dealer, stake, outcome, paid back (stake included)
  const cases = [
    [[1, 13], [10, 9], 100, 'blackjack', 250],
    [[1, 13], [1, 12], 100, 'push', 100],
    [[10, 6, 8], [10, 7], 100, 'bust', 0],
    [[10, 6, 8], [10, 6, 9], 100, 'bust', 0],
    [[10, 10], [1, 10], 100, 'dealer-blackjack', 0],
    [[7, 7, 7], [1, 10], 100, 'dealer-blackjack', 0],
    [[10, 8], [10, 6, 9], 100, 'dealer-bust', 200],
    [[10, 9], [10, 8], 100, 'win', 200],
    [[10, 8], [10, 8], 100, 'push', 100],
    [[10, 7], [10, 9], 100, 'lose', 0],
    [[5, 6, 10], [10, 9], 200, 'win', 400],
    [[1, 12], [10, 7], 10, 'blackjack', 25],
  ];
  for (const [player, dealer, stake, outcome, paid] of cases) {
    const result = R.settle(hand(...player), hand(...dealer), stake, RULES);
    assert.strictEqual(result.outcome, outcome, `${player} v ${dealer}`);
    assert.strictEqual(result.paid, paid, `${player} v ${dealer}`);
    assert.strictEqual(result.change, paid - stake);
  }
});

test('hands on the table: purse, dealer play and the day’s task counts', () => {
  // shoe, actions, outcome, purse after, cards the dealer ends with, task counts
  const cases = [
    ['a natural', [1, 9, 13, 7], [], 'blackjack', 1150, 2, { wins: 1, blackjacks: 1, doubleWins: 0 }],
    ['the dealer peeks a natural', [10, 1, 9, 13], [], 'dealer-blackjack', 900, 2,
     { wins: 0, blackjacks: 0, doubleWins: 0 }],
    ['doubled and won', [5, 10, 6, 6, 10, 10], ['double'], 'dealer-bust', 1200, 3,
     { wins: 1, blackjacks: 0, doubleWins: 1 }],
    ['doubled and lost', [5, 10, 6, 7, 2], ['double'], 'lose', 800, 2, { wins: 0, blackjacks: 0, doubleWins: 0 }],
    ['doubled into a bust: the dealer draws nothing', [6, 10, 6, 2, 10], ['double'], 'bust', 800, 2,
     { wins: 0, blackjacks: 0, doubleWins: 0 }],
    ['hit to 21 stands by itself', [10, 10, 5, 7, 6], ['hit'], 'win', 1100, 2, { wins: 1, blackjacks: 0, doubleWins: 0 }],
    ['a push is no win', [10, 10, 8, 8], ['stand'], 'push', 1000, 2, { wins: 0, blackjacks: 0, doubleWins: 0 }],
    ['soft 17 stands', [10, 1, 8, 6], ['stand'], 'win', 1100, 2, { wins: 1, blackjacks: 0, doubleWins: 0 }],
  ];
  for (const [name, ranks, actions, outcome, balance, dealerCards, counts] of cases) {
    const table = stacked(ranks);
    const events = [table.deal()];
    for (const action of actions) events.push(table[action]());
    const flat = [].concat(...events);
    const settled = flat.filter((event) => event.type === 'settle');
    assert.strictEqual(settled.length, 1, name);
    assert.strictEqual(settled[0].result.outcome, outcome, name);
    assert.strictEqual(table.balance, balance, name);
    assert.strictEqual(table.phase, 'betting', name);
    assert.strictEqual(table.dealer.length, dealerCards, name);
    assert.ok(table.dealer.every((card) => !card.hidden), name);
    // The hole card is dealt face down and turned up once, before the hand is settled.
    assert.ok(flat.filter((event) => event.type === 'card')[3].card.hidden, name);
    assert.strictEqual(flat.filter((event) => event.type === 'reveal').length, 1, name);
    assert.ok(flat.findIndex((event) => event.type === 'reveal') < flat.findIndex((e) => e.type === 'settle'), name);
    assert.deepStrictEqual(table.tasks, Object.assign({ day: '2024-05-01' }, counts), name);
  }

  // What the tasks panel shows after a natural.
  const table = stacked([1, 9, 13, 7]);
  table.deal();
  assert.deepStrictEqual(table.taskProgress().map((t) => [t.id, t.count, t.done]),
                         [['wins', 1, false], ['blackjacks', 1, true], ['doubleWins', 0, false]]);
});

test('the day’s counts start again on the next day', () => {
  let now = DAY1;
  const table = stacked([1, 9, 13, 7, 10, 9, 10, 8], { now: () => now });
  table.deal();
  assert.strictEqual(table.taskProgress()[1].count, 1);
  now = DAY2;
  assert.deepStrictEqual(table.taskProgress().map((t) => t.count), [0, 0, 0]);
  table.deal();
  table.stand();
  assert.deepStrictEqual(table.tasks, { day: '2024-05-02', wins: 1, blackjacks: 0, doubleWins: 0 });
});

test('bets: limits, doubling only on two cards with the money, the next bet, the loan', () => {
  const table = stacked([10, 10, 6, 7, 2, 3]);
  assert.strictEqual(table.bet, 100);
  assert.ok(!table.addChip(1000), 'above the purse');
  assert.ok(table.clearBet() && !table.canDeal() && table.deal() === null, 'below the least bet');
  assert.ok(table.addChip(500) && table.addChip(100));
  table.deal();
  assert.strictEqual(table.balance, 400);
  assert.ok(!table.canDouble(), 'not enough left to double');
  assert.ok(!table.addChip(10), 'no betting during the hand');
  table.hit();
  assert.strictEqual(table.double(), null, 'three cards');
  table.stand();    // 18 against 17
  assert.strictEqual(table.balance, 1600);
  assert.strictEqual(table.bet, 600, 'the same bet again');

  const broke = stacked([10, 10, 8, 9]);
  broke.balance = 10;
  broke.bet = broke.lastBet = 10;
  broke.deal();
  const events = broke.stand();
  assert.deepStrictEqual(events.slice(-2).map((e) => [e.type, e.balance]), [['settle', 0], ['loan', RULES.loan]]);
  assert.strictEqual(broke.balance, RULES.loan);
  assert.strictEqual(broke.bet, 10);
});

test('a stored table continues where it was, and stored nonsense is refused', () => {
  const table = stacked([10, 9, 5, 8, 3, 4]);
  table.deal();
  const saved = JSON.parse(JSON.stringify(table.snapshot()));
  const again = R.Table.restore(RULES, DECK, saved, { now: () => DAY1 });
  assert.ok(again);
  for (const t of [table, again]) {
    assert.strictEqual(t.phase, 'player');
    assert.strictEqual(t.balance, 900);
    assert.strictEqual(R.dealerLabel(t.dealer), '9+?');
    t.hit();
    t.stand();
  }
  assert.deepStrictEqual(again.snapshot(), table.snapshot());
  assert.strictEqual(again.result.outcome, 'win');

  // Between hands: purse, bet, counts and the last hand's result come back.
  const settled = R.Table.restore(RULES, DECK, JSON.parse(JSON.stringify(table.snapshot())), { now: () => DAY1 });
  assert.deepStrictEqual([settled.balance, settled.bet, settled.round, settled.result.outcome, settled.tasks.wins],
                         [1100, 100, 1, 'win', 1]);

  const broken = [
    null,
    Object.assign({}, saved, { version: 2 }),
    Object.assign({}, saved, { balance: -5 }),
    Object.assign({}, saved, { balance: '900' }),
    Object.assign({}, saved, { phase: 'dealer' }),
    Object.assign({}, saved, { player: [['X99']] }),
    Object.assign({}, saved, { shoe: saved.shoe.concat(['Z1']) }),
    Object.assign({}, saved, { dealer: [saved.dealer[0], [saved.dealer[1][0]]] }),   // hole card up in play
    Object.assign({}, saved, { phase: 'betting' }),                                   // hole card down between hands
  ];
  for (const state of broken) assert.strictEqual(R.Table.restore(RULES, DECK, state), null, JSON.stringify(state));

  // Another day's counts are kept as that day's: they show as none today.
  const old = Object.assign({}, saved, { tasks: { day: '2024-04-30', wins: 2, blackjacks: 1, doubleWins: 0 } });
  assert.deepStrictEqual(R.Table.restore(RULES, DECK, old, { now: () => DAY1 }).taskProgress().map((t) => t.count),
                         [0, 0, 0]);
});

let failed = 0;
for (const [name, body] of tests) {
  try {
    body();
    console.log('ok   ' + name);
  } catch (error) {
    failed++;
    console.log('FAIL ' + name + '\n' + (error && error.stack || error));
  }
}
console.log(failed ? failed + ' of ' + tests.length + ' failed' : 'all ' + tests.length + ' passed');
process.exit(failed ? 1 : 0);
