        e.OnUserLoginSuccess('player');
        report(e.readLocalStorage());
