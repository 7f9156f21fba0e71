        var big = new Array(1100 * 1024).join('x');
        var result = e.LogGameInfo(big);
        e.LogGameInfo('after');
        report(typeof result);
