        var thrower = { toString: function () { throw new Error('no text'); } };
        e.LogGameInfo(12); e.LogGameInfo(); e.LogGameInfo(null); e.LogGameInfo(undefined);
        e.LogGameInfo({ a: 1 }); e.LogGameInfo([1, 2]); e.LogGameInfo(true); e.LogGameInfo(1.5);
        e.LogGameInfo(function () {}); e.LogGameInfo(thrower); e.LogGameInfo(Symbol('s'));
        e.LogGameInfo('\ud800 lone'); e.OpenGameWindow('2'); e.OpenGameWindow(3, 4, 5);
        report('all calls returned');
